/*
 * Drives UpdateLeaders with hand-set commands and checks what a call does to the seats: leader
 * movement and clamping, send, gather, recall and the map flag. Each test builds its own match
 * with FreshMatch, puts leaders or units at chosen spots, sets command flags and reads the players
 * back. A command acts on every call for as long as its flag is set, so a test that wants it to
 * end clears the flag before calling again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "match/command.h"
#include "match/leaders.h"
#include "match/state.h"
#include "match_fixture.h"

namespace {

// Writes the position straight into the record without clamping, so a test can also start a leader
// outside the arena.
void PlaceLeader(Match& m, int seat, float x, float y) {
  m.players[seat].leaderX = x;
  m.players[seat].leaderY = y;
}

}  // namespace

TEST(UpdateLeaders, SpeedComesFromTheCellUnderTheLeader) {
  // Cells are 25 px wide and the grid starts at (160, 120), so (610, 140) lies in column 18, row
  // 0, and (640, 130) in column 19, row 0, seat 1's corner base.
  struct Case {
    const char* name;
    float x, y;
    float moved;
  } cases[] = {
      {"own home cell", 193.0f, 153.0f, 2.5f},
      {"own base", 172.5f, 132.5f, 2.5f},
      {"nobody's cell", 400.0f, 400.0f, 0.8f},
      {"another seat's cell", 610.0f, 140.0f, 0.25f},
      {"another seat's base", 640.0f, 130.0f, 0.25f},
  };
  for (const Case& c : cases) {
    Match m = FreshMatch({Human, Human, Absent, Absent});
    PlaceLeader(m, 0, c.x, c.y);
    SeatCommands commands = {};
    commands[0].down = true;
    UpdateLeaders(m, commands);
    // Only down is held, so x must stay bit for bit the same; y is a rounded float sum and needs a
    // tolerance.
    EXPECT_EQ(m.players[0].leaderX, c.x) << c.name;
    EXPECT_NEAR(m.players[0].leaderY - c.y, c.moved, 1e-4) << c.name;
  }
}

TEST(UpdateLeaders, RightAndDownWinAndDiagonalsKeepTheSpeed) {
  Match m = FreshMatch({Human, Absent, Absent, Absent});
  SeatCommands commands = {};
  commands[0].left = commands[0].right = commands[0].up = commands[0].down = true;
  UpdateLeaders(m, commands);
  // Both axes share the step: 2.5 / √2 is about 1.768 each, and the two together are 2.5 px long
  // again.
  const float along = 2.5f / std::sqrt(2.0f);
  EXPECT_NEAR(m.players[0].leaderX, 193.0f + along, 1e-4);
  EXPECT_NEAR(m.players[0].leaderY, 153.0f + along, 1e-4);
}

TEST(UpdateLeaders, ArenaEdgesStopTheLeaderExactly) {
  Match m = FreshMatch({Human, Absent, Absent, Human});
  // On its own base the leader steps 2.5 px, so from x = 161 it would reach 158.5, beyond the
  // grid's start at 160, unless clamped.
  PlaceLeader(m, 0, 161.0f, 121.0f);
  PlaceLeader(m, 3, 658.9f, 618.5f);
  SeatCommands commands = {};
  commands[0].left = true;
  commands[3].right = true;
  UpdateLeaders(m, commands);
  commands[0] = {};
  commands[0].up = true;
  commands[3] = {};
  commands[3].down = true;
  UpdateLeaders(m, commands);
  EXPECT_EQ(m.players[0].leaderX, ArenaLeft);
  EXPECT_EQ(m.players[0].leaderY, ArenaTop);
  EXPECT_EQ(m.players[3].leaderX, ArenaMaxX);
  EXPECT_EQ(m.players[3].leaderY, ArenaMaxY);
}

TEST(UpdateLeaders, EachSendDeploysTheFirstReadyReserveUnit) {
  Match m = FreshMatch({Human, Absent, Absent, Absent});
  m.players[0].units[0].cooldown = 4;  // still cooling down: skipped
  PlaceLeader(m, 0, 200.0f, 160.0f);
  SeatCommands commands = {};
  // The two sends in a row at the end show that a held command deploys one unit on each call. Six
  // calls also outlast the cooldown of 4, yet unit 0 stays in reserve: UpdateLeaders does not
  // count cooldowns down.
  for (bool send : {true, false, false, false, true, true}) {
    commands[0].send = send;
    UpdateLeaders(m, commands);
  }
  EXPECT_EQ(m.players[0].units[0].state, Reserve);
  for (int i : {1, 2, 3}) {
    EXPECT_EQ(m.players[0].units[i].state, SeekCell) << i;
    EXPECT_EQ(m.players[0].units[i].x, 200.0f);
  }
  EXPECT_EQ(m.players[0].units[4].state, Reserve);

  // With every record cooling down there is no ready unit left, and a send then changes nothing.
  for (Unit& u : m.players[0].units) u.cooldown = 9;
  commands[0].send = true;
  UpdateLeaders(m, commands);
  EXPECT_EQ(m.players[0].units[4].state, Reserve);
}

TEST(UpdateLeaders, GatherTakesBackUnitsCloserThanTwentyFivePixels) {
  Match m = FreshMatch({Human, Absent, Absent, Absent});
  PlaceLeader(m, 0, 300.0f, 300.0f);
  PlaceUnit(m, 0, 0, 315.0f, 320.0f, SeekCell);  // exactly 25 px
  // 15² + 19.9² = 621.01 is under 25² = 625, while the unit above gives exactly 625 and stays out:
  // the comparison is strict.
  PlaceUnit(m, 0, 1, 315.0f, 319.9f, Return);
  Unit& spent = PlaceUnit(m, 0, 2, 300.0f, 300.0f, Paint);
  spent.hp = -1;  // whatever its state or hp
  SeatCommands commands = {};
  commands[0].gather = true;
  UpdateLeaders(m, commands);
  EXPECT_EQ(m.players[0].units[0].state, SeekCell);
  EXPECT_EQ(m.players[0].units[1].state, Reserve);
  EXPECT_EQ(spent.state, Reserve);
}

TEST(UpdateLeaders, RecallLeavesReserveAndSpentRecordsAlone) {
  Match m = FreshMatch({Human, Absent, Absent, Absent});
  PlaceUnit(m, 0, 0, 400.0f, 400.0f, SeekCell);
  PlaceUnit(m, 0, 1, 400.0f, 400.0f, Paint);
  Unit& spent = PlaceUnit(m, 0, 2, 400.0f, 400.0f, Paint);
  // A record with hp 0 is out of play, and recall passes over it, whereas gather takes such a
  // record back.
  spent.hp = 0;
  SeatCommands commands = {};
  commands[0].recall = true;
  UpdateLeaders(m, commands);
  EXPECT_EQ(m.players[0].units[0].state, Return);
  EXPECT_EQ(m.players[0].units[1].state, Return);
  EXPECT_EQ(spent.state, Paint);
  EXPECT_EQ(m.players[0].units[3].state, Reserve);
}

TEST(UpdateLeaders, AComputerSeatObeysRecallAndNoOtherCommand) {
  Match m = FreshMatch({Absent, Human, Computer, Absent});
  m.comStates[2].deployCooldown = 10;  // no deploy of its own this frame
  PlaceUnit(m, 2, 0, 400.0f, 400.0f, SeekCell);
  const float x = m.players[2].leaderX, y = m.players[2].leaderY;
  SeatCommands commands = {};
  commands[2] = {.left = true, .up = true, .send = true, .gather = true, .recall = true, .map = true};
  UpdateLeaders(m, commands);
  EXPECT_EQ(m.players[2].units[0].state, Return);
  EXPECT_EQ(m.players[2].units[1].state, Reserve);
  EXPECT_EQ(m.players[2].leaderX, x);
  EXPECT_EQ(m.players[2].leaderY, y);
  EXPECT_EQ(m.players[2].mapShown, 0);
}

TEST(UpdateLeaders, EmptySeatNeverMovesOrActs) {
  Match m = FreshMatch({Human, Absent, Absent, Human});
  SeatCommands commands = {};
  commands[1] = {.right = true, .send = true, .gather = true, .recall = true, .map = true};
  PlaceLeader(m, 1, 100.0f, 700.0f);  // out of the arena: only clamped
  UpdateLeaders(m, commands);
  EXPECT_EQ(m.players[1].leaderX, ArenaLeft);
  EXPECT_EQ(m.players[1].leaderY, ArenaMaxY);
  EXPECT_EQ(m.players[1].mapShown, 0);
  for (const Unit& u : m.players[1].units) EXPECT_EQ(u.state, Reserve);
}

TEST(UpdateLeaders, MapShowsWhileHeldForHumans) {
  Match m = FreshMatch({Human, Absent, Absent, Human});
  SeatCommands commands = {};
  commands[0].map = commands[3].map = true;
  UpdateLeaders(m, commands);
  EXPECT_EQ(m.players[0].mapShown, 1);
  EXPECT_EQ(m.players[3].mapShown, 1);
  // Released for seat 0 only: the flag follows the command on each call, separately for each seat,
  // instead of toggling.
  commands[0].map = false;
  UpdateLeaders(m, commands);
  EXPECT_EQ(m.players[0].mapShown, 0);
  EXPECT_EQ(m.players[3].mapShown, 1);
}
