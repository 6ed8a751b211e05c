#include "match/tick.h"

#include <utility>

#include "shell/assets.h"
#include "shell/music.h"
#include "match/leaders.h"
#include "match/state.h"
#include "match/territory.h"
#include "match/units.h"
#include "platform/kit.h"

namespace {

bool InPlay(const PlayerSlot& slot) { return slot.participation > 0 && slot.life > 0; }

void Reinforce() {
  for (int s = 0; s < SeatCount; ++s) {
    PlayerSlot& slot = Players[s];
    if (!InPlay(slot)) continue;
    for (Unit& u : slot.units)
      if (u.hp <= 0) {
        u = {slot.leaderX, slot.leaderY, 50, 2, s, 0, Reserve};
        break;
      }
  }
}

void ShuffleCells() {
  for (int c = 0; c < GridSize; ++c)
    for (int r = 0; r < GridSize; ++r) {
      const int c2 = Random() % GridSize;
      const int r2 = Random() % GridSize;
      for (auto& layer : PaintGrid) std::swap(layer[r][c], layer[r2][c2]);
    }
}

bool HoldsBase(int column, int row) {
  for (const auto& layer : PaintGrid)
    if (layer[row][column] >= 500) return true;
  return false;
}

void PlaceNewBases() {
  for (int s = 0; s < SeatCount; ++s) {
    if (Players[s].participation <= 0) continue;
    int c, r;
    do {
      c = Random() % GridSize;
      r = Random() % GridSize;
    } while (HoldsBase(c, r));
    for (int other = 0; other < SeatCount; ++other)
      PaintGrid[other][r][c] = other == s ? BaseLevel : BarredLevel;
  }
}

void SwapLeaders() {
  int seated = 0;
  for (const PlayerSlot& slot : Players) seated += slot.participation > 0;
  // With fewer than two seats no swap leaves every leader moved; the draws would never end.
  if (seated < 2) return;
  int p[SeatCount] = {0, 1, 2, 3};
  Point from[SeatCount];
  for (int i = 0; i < SeatCount; ++i) from[i] = {Players[i].leaderX, Players[i].leaderY};
  for (;;) {
    for (int i = 0; i < SeatCount; ++i) {
      if (Players[i].participation <= 0) continue;
      int j;
      do j = Random() % SeatCount;
      while (Players[j].participation == 0);
      std::swap(p[i], p[j]);
    }
    bool fixedPoint = false;
    for (int i = 0; i < SeatCount; ++i) fixedPoint |= Players[i].participation > 0 && p[i] == i;
    if (!fixedPoint) break;
  }
  for (int i = 0; i < SeatCount; ++i) {
    Players[i].leaderX = from[p[i]].x;
    Players[i].leaderY = from[p[i]].y;
  }
}

void FireEvent() {
  const int announced = eventType;
  if (Random() % 100 < MatchSettings.missRate) {
    do eventType = Random() % 6;
    while (eventType == announced);
  }
  RunEvent();
  eventType = -1;
}

}  // namespace

void RunEvent() {
  switch (eventType) {
    case Shuffle: ShuffleCells(); break;
    case Rush: rushTimer = RushFrames; break;
    case NewBases: PlaceNewBases(); break;
    case LeaderClaim:
      StartSound(CrystalSound, PlayOnce, 1);
      leaderClaimTimer = LeaderClaimFrames;
      break;
    case LeaderSwap: SwapLeaders(); break;
    default: break;
  }
}

void MatchTick() {
  const int f = matchFrame;
  const int T = MatchSettings.timeLimit;
  UpdateLeaders();
  UpdateUnits();
  ResolveTerritory();
  if (f % ReinforcementInterval == 0 && f > 60) Reinforce();
  if (rushTimer > 0) --rushTimer;
  if (eventType != -1 && f % FramesPerMinute == 0 && f > 0 && T - f >= FramesPerMinute) FireEvent();
  if (MatchSettings.eventsOn && noticeIndex == -1 && f % FramesPerMinute == FramesPerMinute - ForecastLead &&
      T - f >= FramesPerMinute) {
    const int r = Random() % 6;
    noticeX = 1280;
    eventType = r;
    noticeIndex = r;
  } else if (noticeX == 1100) {
    StartSound(EventSound, PlayOnce, 1);
  }
  if (f == T - 310) StartSound(AlarmSound, PlayOnce, 1);
  if (f == T - 1) {
    StopMusic();
    StartSound(WhistleSound, PlayOnce, 1);
  }
}
