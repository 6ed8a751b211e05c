// A fresh match for the rule tests: program-start state, the given seats, set-up and
// links as the match scene does them, and nobody at the controls.
#pragma once

#include <initializer_list>

#include "match/command.h"
#include "match/state.h"

using namespace match;
// Short names for the seat tables and unit states the tests spell out.
using enum Participation;
using enum ComLevel;
using enum UnitState;

inline const SeatCommands NoCommands = {};

// Participation and computer level per seat.
inline Match FreshMatch(std::initializer_list<Participation> participation,
                        std::initializer_list<ComLevel> levels = {Weak, Weak, Weak, Weak}) {
  Match m;
  int s = 0;
  for (Participation p : participation) m.players[s++].participation = p;
  s = 0;
  for (ComLevel l : levels) m.comStates[s++].level = l;
  StartMatch(m, MatchSettings{});
  return m;
}

// Every level of every layer set to `level`: no bases, nobody owns anything.
inline void FillLayers(Match& m, int level) {
  for (auto& layer : m.paintGrid)
    for (auto& row : layer)
      for (int& v : row) v = level;
}

inline void SetOwner(Match& m, int seat, int column, int row) {
  for (int s = 0; s < SeatCount; ++s) m.paintGrid[s][row][column] = s == seat ? OwnedLevel : FreshLevel;
}

inline void SetBase(Match& m, int seat, int column, int row) {
  for (int s = 0; s < SeatCount; ++s) m.paintGrid[s][row][column] = s == seat ? BaseLevel : BarredLevel;
}

// Two human seats on an arena emptied of everything but one base each.
inline Match BareArena(Cell base0, Cell base1) {
  Match m = FreshMatch({Human, Human, Absent, Absent});
  FillLayers(m, FreshLevel);
  SetBase(m, 0, base0.column, base0.row);
  SetBase(m, 1, base1.column, base1.row);
  return m;
}

inline Unit& PlaceUnit(Match& m, int seat, int index, float x, float y, UnitState state) {
  Unit& u = m.players[seat].units[index];
  u = {x, y, 50, 2, seat, 0, state};
  return u;
}
