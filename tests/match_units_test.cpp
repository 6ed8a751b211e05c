#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "match/nearest.h"
#include "match/state.h"
#include "match/territory.h"
#include "match/units.h"
#include "match_fixture.h"

namespace {

// Seat 0 alone on an empty arena with its base in the top-left corner; seat 1 sits in
// the far corner so that its leader and base do not get in the way.
Match EmptyArena() { return BareArena({0, 0}, {19, 19}); }

// Ticks the unit pass and the territory pass until the cell is seat 0's; returns the
// ticks after the first paint step at which the thirteenth one landed.
int TicksToPaintThrough(Match& m, int column, int row) {
  int first = -1;
  for (int tick = 0; tick < 5000; ++tick) {
    const int before = m.paintGrid[0][row][column];
    UpdateUnits(m);
    const int after = m.paintGrid[0][row][column];
    if (after != before && first < 0) first = tick;
    ResolveTerritory(m);
    if (m.paintGrid[0][row][column] == OwnedLevel) return tick - first;
    if (m.rushTimer > 0) --m.rushTimer;
  }
  return -1;
}

}  // namespace

TEST(PaintStep, FreshCellTakesThirteenSteps) {
  struct Case {
    int rush;
    int ticks;
  } cases[] = {{0, 12 * 101}, {600, 12 * 2}};
  for (const Case& c : cases) {
    Match m = EmptyArena();
    const Point centre = CellCentre(5, 5);
    PlaceUnit(m, 0, 0, centre.x, centre.y, Paint);
    m.rushTimer = c.rush;
    EXPECT_EQ(TicksToPaintThrough(m, 5, 5), c.ticks) << "rush " << c.rush;
    EXPECT_EQ(m.players[0].units[0].state, SeekCell);
    EXPECT_EQ(m.players[0].units[0].cooldown, 100);
  }
}

TEST(PaintStep, ThirteenUnitsFinishACellInOneTick) {
  Match m = EmptyArena();
  const Point centre = CellCentre(5, 5);
  for (int i = 0; i < 15; ++i) PlaceUnit(m, 0, i, centre.x, centre.y, Paint);
  UpdateUnits(m);
  EXPECT_EQ(m.paintGrid[0][5][5], PendingLevel);
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(m.players[0].units[i].state, i < 12 ? Paint : SeekCell) << i;
    EXPECT_EQ(m.players[0].units[i].cooldown, i < 13 ? 100 : 0) << i;
  }
  ResolveTerritory(m);
  EXPECT_EQ(m.paintGrid[0][5][5], OwnedLevel);
}

TEST(PaintStep, CompletingAnOpponentsCellTakesItThatTick) {
  Match m = EmptyArena();
  SetOwner(m, 1, 5, 5);
  m.paintGrid[0][5][5] = -1;
  const Point centre = CellCentre(5, 5);
  PlaceUnit(m, 0, 0, centre.x, centre.y, Paint);
  UpdateUnits(m);
  ResolveTerritory(m);
  EXPECT_EQ(m.paintGrid[0][5][5], OwnedLevel);
  EXPECT_EQ(m.paintGrid[1][5][5], FreshLevel);
}

TEST(PaintStep, BaseUnderThePainterSendsItHome) {
  Match m = EmptyArena();
  SetBase(m, 1, 5, 5);  // as a new-bases event might put there
  const Point centre = CellCentre(5, 5);
  PlaceUnit(m, 0, 0, centre.x, centre.y, Paint);
  UpdateUnits(m);
  EXPECT_EQ(m.players[0].units[0].state, Return);
  EXPECT_EQ(m.players[0].units[0].cooldown, 0);
  EXPECT_EQ(m.paintGrid[0][5][5], BarredLevel);
}

TEST(SeekCellStep, StopsOnlyOnCellsItDoesNotOwn) {
  Match m = EmptyArena();
  SetOwner(m, 0, 5, 5);
  const Point centre = CellCentre(5, 5);
  Unit& owned = PlaceUnit(m, 0, 0, centre.x, centre.y, SeekCell);
  const Point other = CellCentre(8, 5);
  Unit& fresh = PlaceUnit(m, 0, 1, other.x + 3.0f, other.y, SeekCell);
  UpdateUnits(m);
  EXPECT_EQ(owned.state, SeekCell);  // walked on at the own-cell step
  EXPECT_NEAR(std::hypot(owned.x - centre.x, owned.y - centre.y), 2.5f / 1.5f, 1e-4);
  EXPECT_EQ(fresh.state, Paint);  // within 3.125 px: stops without moving
  EXPECT_EQ(fresh.x, other.x + 3.0f);
}

TEST(SeekCellStep, CrossingAnotherSeatsBaseTurnsHomeWithoutPainting) {
  Match m = EmptyArena();
  SetBase(m, 1, 5, 5);
  const Point centre = CellCentre(5, 5);
  Unit& u = PlaceUnit(m, 0, 0, centre.x + 1.0f, centre.y, SeekCell);
  UpdateUnits(m);
  EXPECT_EQ(u.state, Paint);
  UpdateUnits(m);
  EXPECT_EQ(u.state, Return);
  EXPECT_EQ(m.paintGrid[0][5][5], BarredLevel);
}

TEST(SeekCellStep, NothingLeftToPaintSendsItHome) {
  Match m = EmptyArena();
  for (int c = 0; c < GridSize; ++c)
    for (int r = 0; r < GridSize; ++r) SetOwner(m, 0, c, r);
  SetBase(m, 1, 19, 19);
  SetBase(m, 0, 0, 0);
  m.players[0].leaderX = 200.0f;
  m.players[0].leaderY = 200.0f;
  Unit& u = PlaceUnit(m, 0, 0, 400.0f, 200.0f, SeekCell);
  UpdateUnits(m);
  EXPECT_EQ(u.state, Return);
  UpdateUnits(m);
  EXPECT_FLOAT_EQ(u.x, 400.0f - 2.5f / 1.5f);
}

TEST(ReturnStep, BackWithinTwentyPixels) {
  Match m = EmptyArena();
  m.players[0].leaderX = 300.0f;
  m.players[0].leaderY = 300.0f;
  Unit& exact = PlaceUnit(m, 0, 0, 312.0f, 316.0f, Return);  // 12² + 16² = 400
  Unit& outside = PlaceUnit(m, 0, 1, 320.0f, 300.5f, Return);
  UpdateUnits(m);
  EXPECT_EQ(exact.state, Reserve);
  EXPECT_EQ(exact.x, 312.0f);
  EXPECT_EQ(outside.state, Return);
  EXPECT_NEAR(outside.x, 320.0f - 0.8f / 1.5f, 1e-3);  // nobody's cell: the slow step
}

TEST(UpdateUnits, CooldownDelaysEveryRoutineAndOutOfPlayRecordsAreOnlyClamped) {
  Match m = EmptyArena();
  Unit& waiting = PlaceUnit(m, 0, 0, 400.0f, 400.0f, Return);
  waiting.cooldown = 2;
  Unit& spare = m.players[0].units[40];
  spare = {700.0f, 50.0f, -1, 2, -1, 0, SeekCell};
  UpdateUnits(m);
  EXPECT_EQ(waiting.cooldown, 1);
  EXPECT_EQ(waiting.x, 400.0f);
  EXPECT_EQ(spare.x, ArenaMaxX);
  EXPECT_EQ(spare.y, 120.0f);
  EXPECT_EQ(spare.state, SeekCell);
  UpdateUnits(m);
  UpdateUnits(m);
  EXPECT_EQ(waiting.cooldown, 0);
  EXPECT_NE(waiting.x, 400.0f);
}

TEST(UpdateUnits, StepDependsOnTheCellUnderTheUnit) {
  struct Case {
    int owner;  // of cell (10, 10): -1 nobody
    float step;
  } cases[] = {{0, 2.5f / 1.5f}, {-1, 0.8f / 1.5f}, {1, 0.25f / 1.5f}};
  for (const Case& c : cases) {
    Match m = EmptyArena();
    if (c.owner >= 0) SetOwner(m, c.owner, 10, 10);
    m.players[0].leaderX = 160.0f;
    m.players[0].leaderY = 392.5f;
    Unit& u = PlaceUnit(m, 0, 0, 422.5f, 392.5f, Return);
    UpdateUnits(m);
    EXPECT_NEAR(422.5f - u.x, c.step, 1e-4) << c.owner;
    EXPECT_EQ(u.y, 392.5f);
  }
}

// The nearest-target search must pick exactly what the plain scan picks.
TEST(NearestTarget, MatchesThePlainScan) {
  Match m = EmptyArena();
  struct Case {
    const char* name;
    std::vector<Cell> targets;
    float x, y;
    Cell expected;
  } cases[] = {
      // Equal distances: the lower column wins, then the lower row.
      {"left and right", {{7, 5}, {3, 5}}, 297.5f, 257.5f, {3, 5}},
      {"above and below", {{5, 8}, {5, 2}}, 297.5f, 257.5f, {5, 2}},
      {"four corners", {{6, 6}, {4, 6}, {6, 4}, {4, 4}}, 297.5f, 257.5f, {4, 4}},
      // On a cell boundary: both neighbours are 12.5 px away.
      {"boundary", {{6, 5}, {5, 5}}, 310.0f, 257.5f, {5, 5}},
      {"row boundary", {{5, 6}, {5, 5}}, 297.5f, 270.0f, {5, 5}},
      // A far column with a near row against a near column with a far row.
      {"diagonal tie", {{9, 6}, {6, 9}}, 272.5f, 232.5f, {6, 9}},
      {"own row beats", {{12, 5}, {5, 13}, {10, 5}}, 297.5f, 257.5f, {10, 5}},
      {"far corner", {{19, 19}}, 160.0f, 120.0f, {19, 19}},
      {"none", {}, 300.0f, 300.0f, {-1, -1}},
  };
  for (const Case& c : cases) {
    for (auto& layer : m.paintGrid[0])
      for (int& level : layer) level = OwnedLevel;
    for (Cell t : c.targets) m.paintGrid[0][t.row][t.column] = FreshLevel;
    InvalidateTargets(m);
    Cell fast = {-1, -1}, plain = {-1, -1};
    const bool foundFast = NearestTarget(m, 0, c.x, c.y, fast);
    const bool foundPlain = NearestTargetScan(m, 0, c.x, c.y, plain);
    EXPECT_EQ(foundFast, foundPlain) << c.name;
    EXPECT_EQ(fast.column, c.expected.column) << c.name;
    EXPECT_EQ(fast.row, c.expected.row) << c.name;
    EXPECT_EQ(plain.column, c.expected.column) << c.name;
    EXPECT_EQ(plain.row, c.expected.row) << c.name;
  }
}

TEST(NearestTarget, MatchesThePlainScanOnRandomArenas) {
  Match m;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> px(ArenaLeft, ArenaMaxX), py(ArenaTop, ArenaMaxY);
  // Positions on centres and boundaries make exact ties common.
  std::uniform_int_distribution<int> cellIndex(0, 19), kind(0, 3), density(1, 60);
  int mismatches = 0;
  for (int arena = 0; arena < 300; ++arena) {
    const int percent = density(rng);
    for (auto& row : m.paintGrid[0])
      for (int& level : row) level = std::uniform_int_distribution<int>(0, 99)(rng) < percent ? -3 : OwnedLevel;
    InvalidateTargets(m);
    for (int probe = 0; probe < 50; ++probe) {
      float x = px(rng), y = py(rng);
      const int k = kind(rng);
      if (k == 1) x = CellCentre(cellIndex(rng), 0).x, y = CellCentre(0, cellIndex(rng)).y;
      if (k == 2) x = 160.0f + 25.0f * cellIndex(rng), y = 120.0f + 25.0f * cellIndex(rng);
      Cell fast = {-1, -1}, plain = {-1, -1};
      const bool a = NearestTarget(m, 0, x, y, fast);
      const bool b = NearestTargetScan(m, 0, x, y, plain);
      mismatches += a != b || fast.column != plain.column || fast.row != plain.row;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(NearestTarget, FollowsPaintWithinTheUnitPass) {
  // Unit 1 finishes cell (5, 5) this tick; unit 2, updated after it in the same pass,
  // must no longer head there. Unit 0 searches first, so the targets are already read.
  Match m = EmptyArena();
  for (int c = 0; c < GridSize; ++c)
    for (int r = 0; r < GridSize; ++r) SetOwner(m, 0, c, r);
  SetBase(m, 0, 0, 0);
  m.paintGrid[0][5][5] = -1;
  m.paintGrid[0][5][15] = -25;
  const Point centre = CellCentre(5, 5);
  PlaceUnit(m, 0, 0, centre.x + 300.0f, centre.y, SeekCell);
  PlaceUnit(m, 0, 1, centre.x, centre.y, Paint);
  Unit& seeker = PlaceUnit(m, 0, 2, centre.x + 50.0f, centre.y, SeekCell);
  UpdateUnits(m);
  EXPECT_EQ(m.paintGrid[0][5][5], PendingLevel);
  EXPECT_GT(seeker.x, centre.x + 50.0f);
}
