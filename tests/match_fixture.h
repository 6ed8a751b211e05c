// A fresh match for the rule tests: program-start state, the given seats, set-up and
// links as the match scene does them, default buttons and no input held.
#pragma once

#include <cstring>
#include <initializer_list>

#include "shell/input.h"
#include "match/state.h"
#include "match/territory.h"

inline void ReleaseAllInput() {
  std::memset(KeyCounters, 0, sizeof KeyCounters);
  std::memset(PadCounters, 0, sizeof PadCounters);
}

// participation per seat (0 absent, 1 human, 2 computer); level per seat for computers.
inline void FreshMatch(std::initializer_list<int> participation, std::initializer_list<int> levels = {0, 0, 0, 0}) {
  ResetMatchState();
  ResetKeyConfig();
  ReleaseAllInput();
  int s = 0;
  for (int p : participation) Players[s++].participation = p;
  s = 0;
  for (int l : levels) ComStates[s++].level = l;
  MatchSettings = {10800, 1, 1};
  SetUpMatch();
  RebuildLinks();
  eventType = -1;
}

// Every level of every layer set to `level`: no bases, nobody owns anything.
inline void FillLayers(int level) {
  for (auto& layer : PaintGrid)
    for (auto& row : layer)
      for (int& v : row) v = level;
}

inline void SetOwner(int seat, int column, int row) {
  for (int s = 0; s < SeatCount; ++s) PaintGrid[s][row][column] = s == seat ? OwnedLevel : FreshLevel;
}

inline void SetBase(int seat, int column, int row) {
  for (int s = 0; s < SeatCount; ++s) PaintGrid[s][row][column] = s == seat ? BaseLevel : BarredLevel;
}

inline Unit& PlaceUnit(int seat, int index, float x, float y, int state) {
  Unit& u = Players[seat].units[index];
  u = {x, y, 50, 2, seat, 0, state};
  return u;
}
