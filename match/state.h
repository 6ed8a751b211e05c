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
constexpr int LeaderLife = 1000;     // a seat that takes part; -1 one that does not
constexpr int UnitHp = 50;           // a unit on the field; -1 or 0 none
constexpr int UnitPower = 2;         // paint a unit lays per stroke
constexpr int PaintCooldown = 100;   // frames a unit rests after a stroke
constexpr int LongestMatch = 36000;  // frames: the options' ten minutes
constexpr int RushFrames = 600;
constexpr int LeaderClaimFrames = 180;
constexpr int DeployInterval = 15;   // frames between a computer's deployments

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
// The match's time is up: the tally shows, and no frame is played any more.
inline bool Finished(const Match& m) { return m.matchFrame >= m.settings.timeLimit; }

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

// What the bounds of single fields cannot say, for a match from elsewhere: the leaders
// and units of seats with life stand inside the arena (the rules find their cells),
// every level is one the rules make, and there are cells left for every seat's new base.
bool HoldsTogether(const Match& m);

// The fields of each record, for match/describe.h. Positions start at 0 before the
// first match is set up.
template <class V>
void Describe(V& v, Unit& u) {
  v("x", u.x, 0, ArenaMaxX);
  v("y", u.y, 0, ArenaMaxY);
  v("hp", u.hp, -1, UnitHp);
  v("power", u.power, 0, UnitPower);
  v("owner", u.owner, -1, SeatCount - 1);
  v("cooldown", u.cooldown, 0, PaintCooldown);
  v("state", u.state, 0, UnitState::Return);
}
template <class V>
void Describe(V& v, PlayerSlot& p) {
  v("leaderX", p.leaderX, 0, ArenaMaxX);
  v("leaderY", p.leaderY, 0, ArenaMaxY);
  v("participation", p.participation, 0, Participation::Computer);
  v("units", p.units);
  v("life", p.life, -1, LeaderLife);
  v("mapShown", p.mapShown, 0, 1);
}
template <class V>
void Describe(V& v, ComState& c) {
  v("deployRequest", c.deployRequest, 0, 1);
  v("gatherRequest", c.gatherRequest, 0, 1);
  v("recallRequest", c.recallRequest, 0, 1);
  v("deployCooldown", c.deployCooldown, 0, DeployInterval);
  v("level", c.level, 0, ComLevel::Strong);
}
template <class V>
void Describe(V& v, MatchSettings& s) {
  v("timeLimit", s.timeLimit, 0, LongestMatch);
  v("eventsOn", s.eventsOn, 0, 1);
  v("missRate", s.missRate, 0, 100);
}
template <class V>
void Describe(V& v, TargetCache& t) {
  v("rows", t.rows, 0, (1u << GridSize) - 1);
  v("fresh", t.fresh);
  v("seenLevels", t.seenLevels);
  v("seenAny", t.seenAny);
}
template <class V>
void Describe(V& v, LinkCache& l) {
  v("tracedShape", l.tracedShape, 0, 3);
  v("tracedScores", l.tracedScores, 0, GridSize * GridSize);
}
template <class V>
void Describe(V& v, Match& m) {
  v("paintGrid", m.paintGrid, BarredLevel, BaseLevel);
  v("linkGrid", m.linkGrid, 0, 1);
  v("scores", m.scores, 0, GridSize * GridSize);
  v("players", m.players);
  v("comStates", m.comStates);
  v("settings", m.settings);
  v("matchFrame", m.matchFrame, 0, LongestMatch);
  v("eventType", m.eventType, -1, LeaderSwap);
  v("rushTimer", m.rushTimer, 0, RushFrames);
  v("leaderClaimTimer", m.leaderClaimTimer, 0, LeaderClaimFrames);
  v("noticeIndex", m.noticeIndex, -1, LeaderSwap);
  v("noticeFrame", m.noticeFrame, 0, LongestMatch);
  v("noticeShown", m.noticeShown);
  v("random", m.random);
  v.Derived("targets", m.targets);
  v.Derived("links", m.links);
  v.Local("plainTargetSearch", m.plainTargetSearch);  // the same results, found the slow way
}

}  // namespace match
