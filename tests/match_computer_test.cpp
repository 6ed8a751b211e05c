/*
 * Puts computer players of each strength into prepared matches and checks where they walk and when
 * they send out or recall units. Most tests go through UpdateLeaders, which moves the leaders and
 * carries out their requests; the last two call ComputerStep directly and read the velocity it
 * returns and the requests it leaves in comStates. Cells are 25 pixels wide, with the centre of
 * cell (0, 0) at (172.5, 132.5), which explains the coordinates used.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "match/computer.h"
#include "match/leaders.h"
#include "match/state.h"
#include "match_fixture.h"

namespace {

int Deployed(const Match& m, int seat) {
  int n = 0;
  // A returning unit still counts, since only units without life or in Reserve are left out.
  for (const Unit& u : m.players[seat].units) n += u.hp > 0 && u.state != Reserve;
  return n;
}

float DistanceToCentre(const Match& m, int seat, int column, int row) {
  const Point c = CellCentre(column, row);
  return std::hypot(m.players[seat].leaderX - c.x, m.players[seat].leaderY - c.y);
}

}  // namespace

TEST(ComputerStep, WeakStaysPutAndDeploysEveryFifteenFrames) {
  Match m = FreshMatch({Computer, Computer, Absent, Absent}, {Weak, Weak, Weak, Weak});
  for (int frame = 0; frame < 100; ++frame) UpdateLeaders(m, NoCommands);
  EXPECT_EQ(m.players[0].leaderX, 193.0f);
  EXPECT_EQ(m.players[0].leaderY, 153.0f);
  EXPECT_EQ(Deployed(m, 0), 7);  // frames 0, 15, ..., 90
}

TEST(ComputerStep, NormalWalksToItsNearestBaseAndDeploysOnlyStanding) {
  Match m = FreshMatch({Computer, Computer, Absent, Absent}, {Normal, Weak, Weak, Weak});
  m.players[0].leaderX = 400.0f;
  m.players[0].leaderY = 420.0f;
  int frame = 0;
  while (m.paintGrid[0][CellOf(m.players[0].leaderX, m.players[0].leaderY).row]
                  [CellOf(m.players[0].leaderX, m.players[0].leaderY).column] != BaseLevel) {
    UpdateLeaders(m, NoCommands);
    // Bounds the walk, so a leader that never reaches a base fails the test instead of looping
    // forever.
    ASSERT_LT(++frame, 200);
    EXPECT_EQ(Deployed(m, 0), 0) << frame;
  }
  const Cell cell = CellOf(m.players[0].leaderX, m.players[0].leaderY);
  EXPECT_EQ(cell.column, 9);  // the centre base, not the corner one
  EXPECT_EQ(cell.row, 9);
  const float x = m.players[0].leaderX;
  // With a deployment every 15 frames, 31 frames of standing hold three: at frames 0, 15 and 30.
  for (int i = 0; i < 31; ++i) UpdateLeaders(m, NoCommands);
  EXPECT_EQ(m.players[0].leaderX, x);
  EXPECT_EQ(Deployed(m, 0), 3);
}

TEST(ComputerStep, EquallyNearBasesGoToTheLowerColumnThenRow) {
  struct Case {
    Cell a, b;
    float dx, dy;  // sign of the expected move
  } cases[] = {
      {{15, 10}, {5, 10}, -1.0f, 0.0f},
      {{10, 15}, {10, 5}, 0.0f, -1.0f},
  };
  for (const Case& c : cases) {
    Match m = FreshMatch({Computer, Computer, Absent, Absent}, {Normal, Normal, Weak, Weak});
    // Clears the starting bases, so that the two set below are the only ones to choose from.
    FillLayers(m, FreshLevel);
    SetBase(m, 0, c.a.column, c.a.row);
    SetBase(m, 0, c.b.column, c.b.row);
    // The centre of cell (10, 10), five cells or 125 pixels from either base, so only the tie rule
    // can decide. The expected winner is set second, so taking the first base placed would fail.
    m.players[0].leaderX = 422.5f;
    m.players[0].leaderY = 382.5f;
    UpdateLeaders(m, NoCommands);
    EXPECT_NEAR(m.players[0].leaderX - 422.5f, c.dx * 0.8f, 1e-4);
    EXPECT_NEAR(m.players[0].leaderY - 382.5f, c.dy * 0.8f, 1e-4);
  }
}

TEST(ComputerStep, ShuffleForecastRecallsNormalAndStrongUnits) {
  Match m = FreshMatch({Computer, Computer, Computer, Absent}, {Weak, Normal, Strong, Weak});
  for (int s = 0; s < 3; ++s) {
    PlaceUnit(m, s, 0, 400.0f, 400.0f, SeekCell);
    // On a base, so no one walks and every seat could deploy.
    m.players[s].leaderX = s == 1 ? 647.5f : 172.5f;
    m.players[s].leaderY = s == 2 ? 607.5f : 132.5f;
  }
  m.eventType = Shuffle;
  UpdateLeaders(m, NoCommands);
  EXPECT_EQ(m.players[0].units[0].state, SeekCell);
  // The unit placed above and a new one: the weak player ignores the forecast.
  EXPECT_EQ(Deployed(m, 0), 2);
  for (int s : {1, 2}) {
    EXPECT_EQ(m.players[s].units[0].state, Return) << s;
    EXPECT_EQ(Deployed(m, s), 1) << s;
    EXPECT_EQ(m.comStates[s].deployCooldown, 14) << s;  // the request was made, then taken back
  }
}

TEST(ComputerStep, StrongWaitsBesideItsBaseForAnAnnouncedClaim) {
  Match m = FreshMatch({Computer, Computer, Absent, Absent}, {Strong, Weak, Weak, Weak});
  // The event is named but leaderClaimTimer is left alone: the claim is announced, not yet
  // running.
  m.eventType = LeaderClaim;
  m.comStates[0].deployCooldown = 1000;  // keep the reserve where it is
  // A unit the leader passes: not gathered while the claim is announced.
  Unit& passed = PlaceUnit(m, 0, 0, 180.0f, 180.0f, SeekCell);
  // These hold the position before the latest frame, so equality after the loop shows that the
  // leader has stopped and is not circling its waiting place.
  float lastX = 0.0f, lastY = 0.0f;
  for (int frame = 0; frame < 200; ++frame) {
    lastX = m.players[0].leaderX;
    lastY = m.players[0].leaderY;
    UpdateLeaders(m, NoCommands);
  }
  EXPECT_EQ(passed.state, SeekCell);
  // Nearest base (0, 0); the nearest cell to it that it does not own: (0, 3) before (3, 0).
  EXPECT_LT(DistanceToCentre(m, 0, 0, 3), 3.125f);
  EXPECT_EQ(m.players[0].leaderX, lastX);
  EXPECT_EQ(m.players[0].leaderY, lastY);
}

TEST(ComputerStep, StrongWithoutABaseOrWaitingCellStandsStill) {
  for (bool withBase : {false, true}) {
    Match m = FreshMatch({Computer, Computer, Absent, Absent}, {Strong, Weak, Weak, Weak});
    m.eventType = LeaderClaim;
    // With a base, levels between -500 and 0 become owned, leaving no cell to wait on; without
    // one, levels above 100 are lowered to owned, leaving no base to wait beside.
    for (auto& row : m.paintGrid[0])
      for (int& level : row)
        if (withBase ? level < 0 && level > -500 : level > 100) level = OwnedLevel;
    const Point velocity = ComputerStep(m, 0, 2.5f, OwnedLevel);
    EXPECT_EQ(velocity.x, 0.0f) << withBase;
    EXPECT_EQ(velocity.y, 0.0f) << withBase;
  }
}

TEST(ComputerStep, StrongGoesForUnownedCellsWhileTheClaimRuns) {
  Match m = FreshMatch({Computer, Computer, Absent, Absent}, {Strong, Weak, Weak, Weak});
  m.leaderClaimTimer = 100;
  // Exactly on the centre of a cell it does not own: no move this frame.
  m.players[0].leaderX = 247.5f;
  m.players[0].leaderY = 132.5f;
  Point velocity = ComputerStep(m, 0, 0.8f, FreshLevel);
  EXPECT_EQ(velocity.x, 0.0f);
  EXPECT_EQ(velocity.y, 0.0f);
  // Standing still on its target, the leader uses the frame to ask for a deployment.
  EXPECT_EQ(m.comStates[0].deployRequest, 1);
  // Off the centre of its own home cell: heads for the nearest unowned one, (3, 1).
  m.players[0].leaderX = 222.5f;
  m.players[0].leaderY = 157.5f;
  velocity = ComputerStep(m, 0, 2.5f, OwnedLevel);
  // The leader is at the centre of cell (2, 1) and its target's centre is 25 pixels to the right
  // at the same height, so the whole speed of 2.5 goes into x.
  EXPECT_FLOAT_EQ(velocity.x, 2.5f);
  EXPECT_FLOAT_EQ(velocity.y, 0.0f);
  // Units are gathered while the claim runs, unlike during its announcement.
  EXPECT_EQ(m.comStates[0].gatherRequest, 1);
}
