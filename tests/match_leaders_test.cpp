#include <gtest/gtest.h>

#include <cmath>

#include "shell/input.h"
#include "match/leaders.h"
#include "match/state.h"
#include "match_fixture.h"

namespace {

int& Pad(int seat, int slot) { return PadCounters[seat][KeyConfig[seat][slot]]; }

void PlaceLeader(int seat, float x, float y) {
  Players[seat].leaderX = x;
  Players[seat].leaderY = y;
}

}  // namespace

TEST(UpdateLeaders, SpeedComesFromTheCellUnderTheLeader) {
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
    FreshMatch({1, 1, 0, 0});
    PlaceLeader(0, c.x, c.y);
    Pad(0, SlotDown) = 5;
    UpdateLeaders();
    EXPECT_EQ(Players[0].leaderX, c.x) << c.name;
    EXPECT_NEAR(Players[0].leaderY - c.y, c.moved, 1e-4) << c.name;
  }
}

TEST(UpdateLeaders, RightAndDownWinAndDiagonalsKeepTheSpeed) {
  FreshMatch({1, 0, 0, 0});
  for (int slot : {SlotLeft, SlotRight, SlotUp, SlotDown}) Pad(0, slot) = 3;
  UpdateLeaders();
  const float along = 2.5f / std::sqrt(2.0f);
  EXPECT_NEAR(Players[0].leaderX, 193.0f + along, 1e-4);
  EXPECT_NEAR(Players[0].leaderY, 153.0f + along, 1e-4);
}

TEST(UpdateLeaders, ArenaEdgesStopTheLeaderExactly) {
  FreshMatch({1, 0, 0, 1});
  PlaceLeader(0, 161.0f, 121.0f);
  Pad(0, SlotLeft) = 1;
  PlaceLeader(3, 658.9f, 618.5f);
  KeyCounters[KeyRight] = 1;  // seat 4 plays from the keyboard too
  UpdateLeaders();
  Pad(0, SlotLeft) = 0;
  Pad(0, SlotUp) = 1;
  KeyCounters[KeyRight] = 0;
  KeyCounters[KeyDown] = 1;
  UpdateLeaders();
  EXPECT_EQ(Players[0].leaderX, 160.0f);
  EXPECT_EQ(Players[0].leaderY, 120.0f);
  EXPECT_EQ(Players[3].leaderX, 659.0f);
  EXPECT_EQ(Players[3].leaderY, 619.0f);
}

TEST(UpdateLeaders, DeployActsOnThePressOnly) {
  FreshMatch({1, 0, 0, 0});
  Players[0].units[0].cooldown = 4;  // still cooling down: skipped
  PlaceLeader(0, 200.0f, 160.0f);
  const int counters[] = {1, 2, 3, 0, 1, 1};
  for (int c : counters) {
    Pad(0, SlotDecide) = c;
    UpdateLeaders();
  }
  // Presses on frames 0, 4 and 5.
  EXPECT_EQ(Players[0].units[0].state, Reserve);
  for (int i : {1, 2, 3}) {
    EXPECT_EQ(Players[0].units[i].state, SeekCell) << i;
    EXPECT_EQ(Players[0].units[i].x, 200.0f);
  }
  EXPECT_EQ(Players[0].units[4].state, Reserve);

  for (Unit& u : Players[0].units) u.cooldown = 9;
  Pad(0, SlotDecide) = 1;
  UpdateLeaders();
  EXPECT_EQ(Players[0].units[4].state, Reserve);
}

TEST(UpdateLeaders, GatherTakesBackUnitsCloserThanTwentyFivePixels) {
  FreshMatch({1, 0, 0, 0});
  PlaceLeader(0, 300.0f, 300.0f);
  PlaceUnit(0, 0, 315.0f, 320.0f, SeekCell);  // exactly 25 px
  PlaceUnit(0, 1, 315.0f, 319.9f, Return);
  Unit& spent = PlaceUnit(0, 2, 300.0f, 300.0f, Paint);
  spent.hp = -1;  // whatever its state or hp
  Pad(0, SlotCancel) = 40;
  UpdateLeaders();
  EXPECT_EQ(Players[0].units[0].state, SeekCell);
  EXPECT_EQ(Players[0].units[1].state, Reserve);
  EXPECT_EQ(spent.state, Reserve);
}

TEST(UpdateLeaders, RecallLeavesReserveAndSpentRecordsAlone) {
  FreshMatch({1, 0, 0, 0});
  PlaceUnit(0, 0, 400.0f, 400.0f, SeekCell);
  PlaceUnit(0, 1, 400.0f, 400.0f, Paint);
  Unit& spent = PlaceUnit(0, 2, 400.0f, 400.0f, Paint);
  spent.hp = 0;
  Pad(0, SlotRecall) = 1;
  UpdateLeaders();
  EXPECT_EQ(Players[0].units[0].state, Return);
  EXPECT_EQ(Players[0].units[1].state, Return);
  EXPECT_EQ(spent.state, Paint);
  EXPECT_EQ(Players[0].units[3].state, Reserve);
  // Holding it does nothing more.
  Players[0].units[0].state = SeekCell;
  Pad(0, SlotRecall) = 2;
  UpdateLeaders();
  EXPECT_EQ(Players[0].units[0].state, SeekCell);
}

TEST(UpdateLeaders, QRecallsAComputerSeatThreesUnitsAndNothingElseOfItsKeysActs) {
  FreshMatch({0, 1, 2, 0}, {0, 0, 0, 0});
  ComStates[2].deployCooldown = 10;  // no deploy of its own this frame
  PlaceUnit(2, 0, 400.0f, 400.0f, SeekCell);
  const float x = Players[2].leaderX, y = Players[2].leaderY;
  for (int key : {KeyQ, KeyA, KeyF, KeyT, KeyW}) KeyCounters[key] = 1;
  UpdateLeaders();
  EXPECT_EQ(Players[2].units[0].state, Return);
  EXPECT_EQ(Players[2].units[1].state, Reserve);
  EXPECT_EQ(Players[2].leaderX, x);
  EXPECT_EQ(Players[2].leaderY, y);
  EXPECT_EQ(Players[2].mapShown, 0);
}

TEST(UpdateLeaders, EmptySeatNeverMovesOrActs) {
  FreshMatch({1, 0, 0, 1});
  Pad(1, SlotRight) = 1;
  Pad(1, SlotDecide) = 1;
  Pad(1, SlotMap) = 1;
  PlaceLeader(1, 100.0f, 700.0f);  // out of the arena: only clamped
  UpdateLeaders();
  EXPECT_EQ(Players[1].leaderX, 160.0f);
  EXPECT_EQ(Players[1].leaderY, 619.0f);
  EXPECT_EQ(Players[1].mapShown, 0);
  for (const Unit& u : Players[1].units) EXPECT_EQ(u.state, Reserve);
}

TEST(UpdateLeaders, MapShowsWhileHeldForHumans) {
  FreshMatch({1, 0, 0, 1});
  Pad(0, SlotMap) = 7;
  KeyCounters[KeyL] = 1;
  UpdateLeaders();
  EXPECT_EQ(Players[0].mapShown, 1);
  EXPECT_EQ(Players[3].mapShown, 1);
  Pad(0, SlotMap) = 0;
  UpdateLeaders();
  EXPECT_EQ(Players[0].mapShown, 0);
}
