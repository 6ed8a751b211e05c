// The state of a match in one plain record: arena levels, links, points, seats, units,
// computer state, the clock, the event state, the caches of the fast searches and the
// random generator. A value-initialised Match is the program-start state; copying one
// is a snapshot.
#pragma once

#include <array>
#include <cstdint>

namespace match {

constexpr int SeatCount = 4;
constexpr int GridSize = 20;
constexpr int CellSize = 25;
constexpr int ArenaLeft = 160;
constexpr int ArenaTop = 120;
// The last whole pixel inside the arena: positions are clamped to it, so CellOf never
// yields GridSize.
constexpr float ArenaMaxX = ArenaLeft + GridSize * CellSize - 1;
constexpr float ArenaMaxY = ArenaTop + GridSize * CellSize - 1;
constexpr int UnitsPerSeat = 50;

// Levels in a seat's layer of paintGrid.
constexpr int BarredLevel = -1000;  // another seat's base
constexpr int FreshLevel = -25;     // not owned, nothing painted
constexpr int OwnedLevel = 1;
constexpr int PendingLevel = 2;     // painted through; the next territory pass gives it
constexpr int BaseLevel = 1000;

// Only -1000, -25..-1, 1, 2 and 1000 occur, so every threshold between them agrees.
constexpr bool IsBase(int level) { return level > 100; }
constexpr bool IsBarred(int level) { return level <= -500; }
// Owned, pending or a base: the seat's leader and units move fastest there.
constexpr bool Holds(int level) { return level >= 1; }
constexpr bool IsPending(int level) { return level >= PendingLevel && level <= 99; }

enum class Participation : int { Absent = 0, Human = 1, Computer = 2 };
enum class UnitState : int { Reserve = 0, Paint = 1, SeekCell = 2, Return = 7 };
enum class ComLevel : int { Weak = 0, Normal = 1, Strong = 2 };

// What a forecast announces and, a minute later, what strikes (see match/tick.h).
enum EventKind { NoEvent = 0, Shuffle = 1, Rush = 2, NewBases = 3, LeaderClaim = 4, LeaderSwap = 5 };

struct Unit {
  float x;
  float y;
  int hp;
  int power;
  int owner;
  int cooldown;
  UnitState state;
};

struct PlayerSlot {
  float leaderX;
  float leaderY;
  Participation participation;
  Unit units[UnitsPerSeat];
  int life;
  uint8_t mapShown;
};

struct ComState {
  uint8_t deployRequest;
  uint8_t gatherRequest;
  uint8_t recallRequest;
  int deployCooldown;
  ComLevel level;
};

// The options a match is played with (edited on the options screen).
struct MatchSettings {
  int timeLimit = 10800;  // frames, 3600..36000 in steps of 3600
  uint8_t eventsOn = 1;
  int missRate = 1;       // percent, 0..100
};

struct Cell {
  int column;
  int row;
};

struct Point {
  float x;
  float y;
};

// What the nearest-target search keeps between ticks (see match/nearest.h).
struct TargetCache {
  uint32_t rows[SeatCount][GridSize];  // per column, one bit per target row
  bool fresh[SeatCount];
  int seenLevels[SeatCount][GridSize][GridSize];
  bool seenAny[SeatCount];
};

// The link shape the links were last traced from, and the points they gave.
struct LinkCache {
  std::array<uint8_t, SeatCount * GridSize * GridSize> tracedShape;
  int tracedScores[SeatCount];
};

struct Match {
  int paintGrid[SeatCount][GridSize][GridSize] = {};  // [seat][row][column]
  uint8_t linkGrid[SeatCount][GridSize][GridSize] = {};
  int scores[SeatCount] = {};
  PlayerSlot players[SeatCount] = {};
  ComState comStates[SeatCount] = {};
  MatchSettings settings;

  int matchFrame = 0;
  int eventType = 0;  // the announced EventKind; -1 while nothing is announced
  int rushTimer = 0;
  int leaderClaimTimer = 0;
  // The forecast notice: the event it shows (-1 none) and the frame it appeared in; its
  // position follows from the clock (NoticeX).
  int noticeIndex = -1;
  int noticeFrame = 0;
  bool noticeShown = false;  // a notice appeared in this match

  uint32_t random = 0;  // the generator's state, kept from match to match

  TargetCache targets = {};
  LinkCache links = {};
  bool plainTargetSearch = false;  // the reference scan, for comparing whole matches
};

// The cell under a position, truncated toward zero; positions stay inside the arena.
inline Cell CellOf(float x, float y) {
  return {static_cast<int>((x - ArenaLeft) / CellSize), static_cast<int>((y - ArenaTop) / CellSize)};
}
inline Point CellCentre(int column, int row) {
  return {172.5f + 25.0f * static_cast<float>(column), 132.5f + 25.0f * static_cast<float>(row)};
}
float TerrainSpeed(const Match& m, int seat, Cell cell);

inline bool TakesPart(const PlayerSlot& slot) { return slot.participation != Participation::Absent; }
inline bool InPlay(const PlayerSlot& slot) { return TakesPart(slot) && slot.life > 0; }

// Whether any seat has a base on the cell.
inline bool BaseAt(const Match& m, Cell cell) {
  for (const auto& layer : m.paintGrid)
    if (IsBase(layer[cell.row][cell.column])) return true;
  return false;
}

// Leaders, bases, home cells and twenty units per seat for the seats' participation;
// copies the settings in. The links and the event state are StartMatch's.
void SetUpMatch(Match& m, const MatchSettings& settings);
// A match as the match scene starts it: set-up, the starting links, no forecast.
void StartMatch(Match& m, const MatchSettings& settings);

// The fields of each record, for match/describe.h.
template <class V>
void Describe(V& v, Unit& u) {
  v("x", u.x);
  v("y", u.y);
  v("hp", u.hp);
  v("power", u.power);
  v("owner", u.owner);
  v("cooldown", u.cooldown);
  v("state", u.state);
}
template <class V>
void Describe(V& v, PlayerSlot& p) {
  v("leaderX", p.leaderX);
  v("leaderY", p.leaderY);
  v("participation", p.participation);
  v("units", p.units);
  v("life", p.life);
  v("mapShown", p.mapShown);
}
template <class V>
void Describe(V& v, ComState& c) {
  v("deployRequest", c.deployRequest);
  v("gatherRequest", c.gatherRequest);
  v("recallRequest", c.recallRequest);
  v("deployCooldown", c.deployCooldown);
  v("level", c.level);
}
template <class V>
void Describe(V& v, MatchSettings& s) {
  v("timeLimit", s.timeLimit);
  v("eventsOn", s.eventsOn);
  v("missRate", s.missRate);
}
template <class V>
void Describe(V& v, TargetCache& t) {
  v("rows", t.rows);
  v("fresh", t.fresh);
  v("seenLevels", t.seenLevels);
  v("seenAny", t.seenAny);
}
template <class V>
void Describe(V& v, LinkCache& l) {
  v("tracedShape", l.tracedShape);
  v("tracedScores", l.tracedScores);
}
template <class V>
void Describe(V& v, Match& m) {
  v("paintGrid", m.paintGrid);
  v("linkGrid", m.linkGrid);
  v("scores", m.scores);
  v("players", m.players);
  v("comStates", m.comStates);
  v("settings", m.settings);
  v("matchFrame", m.matchFrame);
  v("eventType", m.eventType);
  v("rushTimer", m.rushTimer);
  v("leaderClaimTimer", m.leaderClaimTimer);
  v("noticeIndex", m.noticeIndex);
  v("noticeFrame", m.noticeFrame);
  v("noticeShown", m.noticeShown);
  v("random", m.random);
  v.Derived("targets", m.targets);
  v.Derived("links", m.links);
  v.Local("plainTargetSearch", m.plainTargetSearch);  // the same results, found the slow way
}

}  // namespace match
