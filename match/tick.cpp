/*
 * Plays one frame of a match and keeps the forecast-and-event schedule. PlayMatchFrame runs
 * MatchTick and only then moves the clock, so the whole tick sees one frame number. Leaders and
 * units act first, and the territory pass then settles what they painted. Events strike after that
 * pass, so cells they move or turn into bases reach the links and scores in the next tick.
 */
#include "match/tick.h"

#include <algorithm>
#include <utility>

#include "match/leaders.h"
#include "match/random.h"
#include "match/territory.h"
#include "match/units.h"

namespace match {

namespace {

// Revives at most one unit per seat, the first slot without hp, at the leader's position and in
// reserve; a seat with all fifty on the field gets none.
void Reinforce(Match& m) {
  for (int s = 0; s < SeatCount; ++s) {
    PlayerSlot& slot = m.players[s];
    if (!InPlay(slot)) continue;
    for (Unit& u : slot.units)
      if (u.hp <= 0) {
        u = {slot.leaderX, slot.leaderY, UnitHp, UnitPower, s, 0, UnitState::Reserve};
        break;
      }
  }
}

void ShuffleCells(Match& m) {
  for (int c = 0; c < GridSize; ++c)
    for (int r = 0; r < GridSize; ++r) {
      const int c2 = Random(m) % GridSize;
      const int r2 = Random(m) % GridSize;
      // Swapping the cell in every layer at once keeps a base together with the barred levels the
      // other seats hold there.
      for (auto& layer : m.paintGrid) std::swap(layer[r][c], layer[r2][c2]);
    }
}

void PlaceNewBases(Match& m) {
  for (int s = 0; s < SeatCount; ++s) {
    if (!TakesPart(m.players[s])) continue;
    Cell cell;
    do {
      cell.column = Random(m) % GridSize;
      cell.row = Random(m) % GridSize;
    } while (BaseAt(m, cell));
    for (int other = 0; other < SeatCount; ++other)
      m.paintGrid[other][cell.row][cell.column] = other == s ? BaseLevel : BarredLevel;
  }
}

void SwapLeaders(Match& m) {
  PlayerSlot* players = m.players;
  int seated = 0;
  for (int s = 0; s < SeatCount; ++s) seated += TakesPart(players[s]);
  // With fewer than two seats no swap leaves every leader moved; the draws would never end.
  if (seated < 2) return;
  // p[i] is the seat whose old position leader i takes; absent seats are never swapped, so p[i]
  // stays i for them.
  int p[SeatCount] = {0, 1, 2, 3};
  Point from[SeatCount];
  for (int i = 0; i < SeatCount; ++i) from[i] = {players[i].leaderX, players[i].leaderY};
  for (;;) {
    for (int i = 0; i < SeatCount; ++i) {
      if (!TakesPart(players[i])) continue;
      int j;
      do j = Random(m) % SeatCount;
      while (!TakesPart(players[j]));
      std::swap(p[i], p[j]);
    }
    bool fixedPoint = false;
    for (int i = 0; i < SeatCount; ++i) fixedPoint |= TakesPart(players[i]) && p[i] == i;
    if (!fixedPoint) break;
  }
  for (int i = 0; i < SeatCount; ++i) {
    players[i].leaderX = from[p[i]].x;
    players[i].leaderY = from[p[i]].y;
  }
}

// The announced event, or with the miss rate another one (possibly none); true when it
// was the leader claim.
bool FireEvent(Match& m) {
  const int announced = m.eventType;
  if (Random(m) % 100 < m.settings.missRate) {
    do m.eventType = Random(m) % 6;
    while (m.eventType == announced);
  }
  const bool claim = RunEvent(m);
  m.eventType = -1;
  return claim;
}

}  // namespace

bool RunEvent(Match& m) {
  switch (m.eventType) {
    case Shuffle: ShuffleCells(m); break;
    case Rush: m.rushTimer = RushFrames; break;
    case NewBases: PlaceNewBases(m); break;
    case LeaderClaim: m.leaderClaimTimer = LeaderClaimFrames; return true;
    case LeaderSwap: SwapLeaders(m); break;
    default: break;
  }
  return false;
}

int NoticeX(const Match& m, int frame) {
  if (!m.noticeShown) return NoticeStartX;
  return std::max(NoticeStartX - (frame - m.noticeFrame), NoticeEndX);
}

MatchEvents MatchTick(Match& m, const SeatCommands& commands) {
  MatchEvents events;
  const int f = m.matchFrame;
  const int T = m.settings.timeLimit;
  UpdateLeaders(m, commands);
  UpdateUnits(m);
  ResolveTerritory(m);
  if (f % ReinforcementInterval == 0 && f > 60) Reinforce(m);
  // Counted down before an event can set it, so a new rush lasts for the full 600 ticks that
  // follow.
  if (m.rushTimer > 0) --m.rushTimer;
  if (m.eventType != -1 && f % FramesPerMinute == 0 && f > 0 && T - f >= FramesPerMinute) events.crystal = FireEvent(m);
  // With events on and a limit of 10800, forecasts come at 2400 and 6000 and strike at 3600 and
  // 7200; at 9600 only 1200 frames are left, so none comes.
  if (m.settings.eventsOn && m.noticeIndex == -1 && f % FramesPerMinute == FramesPerMinute - ForecastLead &&
      T - f >= FramesPerMinute) {
    const int r = Random(m) % 6;
    m.eventType = r;
    m.noticeIndex = r;
    m.noticeFrame = f;
    m.noticeShown = true;
  } else if (NoticeX(m, f) == NoticeEventSoundX) {
    events.notice = true;
  }
  events.alarm = f == T - AlarmLead;
  events.finish = f == T - 1;
  return events;
}

MatchEvents PlayMatchFrame(Match& m, const SeatCommands& commands) {
  const MatchEvents events = MatchTick(m, commands);
  ++m.matchFrame;
  // A notice from frame 2400 reaches -1280 at 4960, which frees noticeIndex before the next
  // forecast at 6000.
  if (m.noticeIndex != -1 && NoticeX(m, m.matchFrame) <= NoticeEndX) m.noticeIndex = -1;
  return events;
}

}  // namespace match
