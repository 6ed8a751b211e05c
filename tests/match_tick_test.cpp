#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "match/notice.h"
#include "match/state.h"
#include "match/tick.h"
#include "match_fixture.h"
#include "platform/kit.h"

namespace {

struct Schedule {
  std::vector<int> forecasts, events, noticeGone;
};

// A whole match of weak computers as the match scene runs it, noting when forecasts
// are made, events fire and notices end.
Schedule RunWholeMatch(int minutes, bool eventsOn) {
  FreshMatch({2, 2, 0, 0});
  MatchSettings = {minutes * 3600, static_cast<uint8_t>(eventsOn), 0};
  SeedRandom(5);
  Schedule seen;
  while (matchFrame < MatchSettings.timeLimit) {
    const int f = matchFrame;
    const int pending = eventType;
    const int notice = noticeIndex;
    MatchTick();
    if (pending == -1 && eventType != -1) seen.forecasts.push_back(f);
    if (pending != -1 && eventType == -1) seen.events.push_back(f);
    SlideNotice();
    if (notice != -1 && noticeIndex == -1) seen.noticeGone.push_back(f + 1);
    ++matchFrame;
  }
  return seen;
}

std::vector<int> Every3600(int first, int count) {
  std::vector<int> frames;
  for (int k = 0; k < count; ++k) frames.push_back(first + 3600 * k);
  return frames;
}

// The tick at frame f with the given forecast pending; returns the next random number,
// which shows how many draws the tick made.
int TickAt(int f, int pending) {
  matchFrame = f;
  eventType = pending;
  MatchTick();
  return Random();
}

int NthRandom(uint32_t seed, int n) {
  SeedRandom(seed);
  int r = 0;
  for (int i = 0; i < n; ++i) r = Random();
  return r;
}

}  // namespace

TEST(MatchTick, ForecastsAndEventsFollowTheMinutes) {
  struct Case {
    int minutes;
    int count;  // forecasts, events and notices
  } cases[] = {{1, 0}, {3, 2}, {10, 9}};
  for (const Case& c : cases) {
    const Schedule seen = RunWholeMatch(c.minutes, true);
    EXPECT_EQ(seen.forecasts, Every3600(2400, c.count)) << c.minutes;
    EXPECT_EQ(seen.events, Every3600(3600, c.count)) << c.minutes;
    EXPECT_EQ(seen.noticeGone, Every3600(4960, c.count)) << c.minutes;
    EXPECT_EQ(rushTimer, 0);
    EXPECT_EQ(leaderClaimTimer, 0);
  }
  const Schedule off = RunWholeMatch(3, false);
  EXPECT_TRUE(off.forecasts.empty());
  EXPECT_TRUE(off.events.empty());
}

TEST(MatchTick, ForecastDrawsOneNumberAndStartsTheNotice) {
  FreshMatch({2, 2, 0, 0});
  const int announced = NthRandom(11, 1) % 6;
  const int next = NthRandom(11, 2);
  SeedRandom(11);
  EXPECT_EQ(TickAt(2400, -1), next);
  EXPECT_EQ(eventType, announced);
  EXPECT_EQ(noticeIndex, announced);
  EXPECT_EQ(noticeX, 1280);
}

TEST(MatchTick, MissRateDecidesWhetherTheAnnouncedEventHappens) {
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    // Rate 0: the announced rush always comes, after a single draw.
    FreshMatch({2, 2, 0, 0});
    MatchSettings.missRate = 0;
    const int next = NthRandom(seed, 2);
    SeedRandom(seed);
    EXPECT_EQ(TickAt(3600, Rush), next) << seed;
    EXPECT_EQ(rushTimer, 600);
    EXPECT_EQ(eventType, -1);

    // Rate 100: something other than the announced rush, possibly nothing.
    FreshMatch({2, 2, 0, 0});
    MatchSettings.missRate = 100;
    SeedRandom(seed);
    TickAt(3600, Rush);
    EXPECT_EQ(rushTimer, 0) << seed;
    EXPECT_EQ(eventType, -1);
  }
  // An announced "nothing" with rate 0 changes nothing.
  FreshMatch({2, 2, 0, 0});
  MatchSettings.missRate = 0;
  std::array<float, 4> xs;
  for (int s = 0; s < 4; ++s) xs[s] = Players[s].leaderX;
  TickAt(3600, NoEvent);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(Players[s].leaderX, xs[s]);
  EXPECT_EQ(rushTimer, 0);
  EXPECT_EQ(leaderClaimTimer, 0);
}

TEST(MatchTick, ReinforcementsEveryThreeHundredFramesFromThreeHundred) {
  FreshMatch({2, 2, 0, 0});
  ComStates[0].deployCooldown = ComStates[1].deployCooldown = 100000;
  Players[0].units[5].hp = 0;  // out of play: the first record to give out again
  for (Unit& u : Players[1].units) u = {400.0f, 400.0f, 50, 2, 1, 0, Reserve};
  TickAt(0, -1);
  EXPECT_EQ(Players[0].units[5].hp, 0);
  TickAt(300, -1);
  const Unit& given = Players[0].units[5];
  EXPECT_EQ(given.hp, 50);
  EXPECT_EQ(given.owner, 0);
  EXPECT_EQ(given.state, Reserve);
  EXPECT_EQ(given.x, Players[0].leaderX);
  EXPECT_EQ(Players[0].units[20].hp, -1);
  TickAt(600, -1);
  EXPECT_EQ(Players[0].units[20].hp, 50);
  EXPECT_EQ(Players[0].units[21].hp, -1);
  for (const Unit& u : Players[1].units) EXPECT_EQ(u.x, 400.0f);  // all fifty in play: none
  EXPECT_EQ(Players[2].units[0].hp, -1);  // empty seats get nothing
}

TEST(RunEvent, ShuffleMovesTheFourLevelsOfACellTogether) {
  FreshMatch({1, 1, 1, 1});
  PaintGrid[1][7][3] = -5;
  std::vector<std::array<int, 4>> before, after;
  auto columnsOfLevels = [] {
    std::vector<std::array<int, 4>> cells;
    for (int r = 0; r < GridSize; ++r)
      for (int c = 0; c < GridSize; ++c)
        cells.push_back({PaintGrid[0][r][c], PaintGrid[1][r][c], PaintGrid[2][r][c], PaintGrid[3][r][c]});
    return cells;
  };
  before = columnsOfLevels();
  const int next = NthRandom(3, 801);  // two draws per cell
  SeedRandom(3);
  eventType = Shuffle;
  RunEvent();
  EXPECT_EQ(Random(), next);
  after = columnsOfLevels();
  EXPECT_NE(before, after);
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(before, after);
}

TEST(RunEvent, NewBasesLandOnlyWhereNoBaseIs) {
  FreshMatch({1, 1, 0, 0});
  // Seat 3's bases everywhere but three cells.
  for (int c = 0; c < GridSize; ++c)
    for (int r = 0; r < GridSize; ++r) SetBase(3, c, r);
  const Cell free[] = {{4, 4}, {12, 7}, {18, 2}};
  for (Cell f : free) SetOwner(1, f.column, f.row);
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    for (Cell f : free) SetOwner(1, f.column, f.row);
    SeedRandom(seed);
    eventType = NewBases;
    RunEvent();
    int bases[2] = {};
    for (Cell f : free)
      for (int s : {0, 1})
        if (PaintGrid[s][f.row][f.column] == BaseLevel) {
          ++bases[s];
          for (int other = 0; other < SeatCount; ++other) {
            EXPECT_TRUE(other == s || PaintGrid[other][f.row][f.column] == BarredLevel);
          }
        }
    EXPECT_EQ(bases[0], 1) << seed;
    EXPECT_EQ(bases[1], 1) << seed;
  }
}

TEST(RunEvent, RushAndLeaderClaimStartTheirTimers) {
  FreshMatch({1, 1, 0, 0});
  eventType = Rush;
  RunEvent();
  EXPECT_EQ(rushTimer, 600);
  eventType = LeaderClaim;
  RunEvent();
  EXPECT_EQ(leaderClaimTimer, 180);
}

TEST(RunEvent, LeaderSwapLeavesNoLeaderInPlace) {
  const std::array<int, 4> lineUps[] = {{1, 0, 0, 2}, {2, 1, 0, 1}, {1, 1, 1, 1}};
  for (const auto& lineUp : lineUps)
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      FreshMatch({lineUp[0], lineUp[1], lineUp[2], lineUp[3]});
      std::array<Point, 4> before;
      for (int s = 0; s < 4; ++s) before[s] = {Players[s].leaderX, Players[s].leaderY};
      SeedRandom(seed);
      eventType = LeaderSwap;
      RunEvent();
      std::vector<float> xsBefore, xsAfter;
      for (int s = 0; s < 4; ++s) {
        const bool moved = Players[s].leaderX != before[s].x || Players[s].leaderY != before[s].y;
        EXPECT_EQ(moved, lineUp[s] > 0) << "seat " << s << " seed " << seed;
        xsBefore.push_back(before[s].x * 1000 + before[s].y);
        xsAfter.push_back(Players[s].leaderX * 1000 + Players[s].leaderY);
      }
      std::sort(xsBefore.begin(), xsBefore.end());
      std::sort(xsAfter.begin(), xsAfter.end());
      EXPECT_EQ(xsBefore, xsAfter);  // a permutation of the old positions
    }
  // A lone seat has no one to swap with: nothing happens, and nothing hangs.
  FreshMatch({0, 1, 0, 0});
  eventType = LeaderSwap;
  RunEvent();
  EXPECT_EQ(Players[1].leaderX, 623.0f);
}
