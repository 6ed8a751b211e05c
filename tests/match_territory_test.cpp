#include <gtest/gtest.h>

#include "match/state.h"
#include "match/territory.h"
#include "match_fixture.h"

namespace {

// An empty arena with seat 0's and seat 1's bases on the left edge.
Match TwoBasesOnly() { return BareArena({0, 5}, {0, 15}); }

}  // namespace

TEST(ResolveTerritory, SimultaneousClaimsGoToTheLowerSeat) {
  Match m = TwoBasesOnly();
  m.paintGrid[0][5][1] = PendingLevel;
  m.paintGrid[1][5][1] = PendingLevel;
  m.paintGrid[2][5][1] = -3;
  ResolveTerritory(m);
  EXPECT_EQ(m.paintGrid[0][5][1], OwnedLevel);
  EXPECT_EQ(m.paintGrid[1][5][1], FreshLevel);
  EXPECT_EQ(m.paintGrid[2][5][1], FreshLevel);
  EXPECT_EQ(m.scores[0], 2);
}

TEST(ResolveTerritory, TakingACellCutsTheChainBeyondIt) {
  Match m = TwoBasesOnly();
  for (int c = 1; c <= 5; ++c) SetOwner(m, 0, c, 5);
  ResolveTerritory(m);
  EXPECT_EQ(m.scores[0], 6);

  m.paintGrid[1][5][3] = PendingLevel;  // seat 1 finishes painting a cell in the middle
  ResolveTerritory(m);
  EXPECT_EQ(m.paintGrid[1][5][3], OwnedLevel);
  EXPECT_EQ(m.paintGrid[0][5][3], FreshLevel);
  EXPECT_EQ(m.scores[0], 3);  // base and two cells
  // The cells beyond the cut keep their colour but no longer count.
  EXPECT_EQ(m.paintGrid[0][5][4], OwnedLevel);
  EXPECT_EQ(m.linkGrid[0][5][4], 0);
  EXPECT_EQ(m.linkGrid[0][5][2], 1);
  EXPECT_EQ(m.scores[1], 1);  // its base; the taken cell touches none of its chain

  m.paintGrid[0][5][3] = PendingLevel;  // painted back
  ResolveTerritory(m);
  EXPECT_EQ(m.scores[0], 6);
  EXPECT_EQ(m.paintGrid[1][5][3], FreshLevel);
}

TEST(ResolveTerritory, OnlySideBySideCellsLink) {
  Match m = TwoBasesOnly();
  // A diagonal chain from the base, and a snake that winds back up to the base.
  SetOwner(m, 0, 1, 6);
  SetOwner(m, 0, 2, 7);
  const int snake[][2] = {{0, 4}, {0, 3}, {1, 3}, {2, 3}, {2, 4}, {3, 4}, {3, 5}, {3, 6}, {4, 6}};
  for (auto [c, r] : snake) SetOwner(m, 0, c, r);
  ResolveTerritory(m);
  EXPECT_EQ(m.linkGrid[0][6][1], 0);
  EXPECT_EQ(m.linkGrid[0][7][2], 0);
  EXPECT_EQ(m.linkGrid[0][6][4], 1);
  EXPECT_EQ(m.scores[0], 1 + 9);
}

TEST(ResolveTerritory, CutOffSeatStillScoresItsBases) {
  Match m = TwoBasesOnly();
  SetBase(m, 0, 10, 10);
  SetOwner(m, 0, 12, 10);
  ResolveTerritory(m);
  EXPECT_EQ(m.scores[0], 2);
  EXPECT_EQ(m.linkGrid[0][10][12], 0);
}

TEST(ResolveTerritory, LeaderClaims) {
  struct Case {
    const char* name;
    float x0, y0, x1, y1;  // leaders of seats 0 and 1
    int column, row;       // the cell to look at
    int level0, level1;    // expected levels of seats 0 and 1 there
  } cases[] = {
      // Seat 0 on a cell seat 1 owns takes it in the same pass.
      {"opponent's cell", 497.5f, 357.5f, 600.0f, 600.0f, 13, 9, OwnedLevel, FreshLevel},
      // Nothing happens on a base, its own or another's.
      {"own base", 172.5f, 257.5f, 600.0f, 600.0f, 0, 5, BaseLevel, BarredLevel},
      {"opponent's base", 172.5f, 507.5f, 600.0f, 600.0f, 0, 15, BarredLevel, BaseLevel},
      // Two leaders on the same cell: the lower seat takes it.
      {"shared cell", 300.0f, 300.0f, 301.0f, 301.0f, 5, 7, OwnedLevel, FreshLevel},
  };
  for (const Case& c : cases) {
    Match m = TwoBasesOnly();
    SetOwner(m, 1, 13, 9);
    m.players[0].leaderX = c.x0;
    m.players[0].leaderY = c.y0;
    m.players[1].leaderX = c.x1;
    m.players[1].leaderY = c.y1;
    m.leaderClaimTimer = 180;
    ResolveTerritory(m);
    EXPECT_EQ(m.paintGrid[0][c.row][c.column], c.level0) << c.name;
    EXPECT_EQ(m.paintGrid[1][c.row][c.column], c.level1) << c.name;
    EXPECT_EQ(m.leaderClaimTimer, 179) << c.name;
  }
}

TEST(ResolveTerritory, LeaderOnItsOwnCellResetsOtherPaint) {
  Match m = TwoBasesOnly();
  SetOwner(m, 0, 4, 4);
  m.paintGrid[1][4][4] = -3;
  m.players[0].leaderX = 272.5f;
  m.players[0].leaderY = 232.5f;
  m.leaderClaimTimer = 1;
  ResolveTerritory(m);
  EXPECT_EQ(m.paintGrid[0][4][4], OwnedLevel);
  EXPECT_EQ(m.paintGrid[1][4][4], FreshLevel);
  EXPECT_EQ(m.leaderClaimTimer, 0);
  // The timer has run out: the next pass claims nothing.
  m.players[0].leaderX = 597.5f;
  ResolveTerritory(m);
  EXPECT_EQ(m.paintGrid[0][4][17], FreshLevel);
}

TEST(ResolveTerritory, EventsThatMoveLevelsAreTracedAfresh) {
  // Links are traced again only when owned cells or bases change: a level that moves
  // between two ticks must still show up in the links.
  Match m = TwoBasesOnly();
  SetOwner(m, 0, 1, 5);
  ResolveTerritory(m);
  EXPECT_EQ(m.scores[0], 2);
  std::swap(m.paintGrid[0][5][1], m.paintGrid[0][12][12]);
  ResolveTerritory(m);
  EXPECT_EQ(m.scores[0], 1);
  EXPECT_EQ(m.linkGrid[0][5][1], 0);
  std::swap(m.paintGrid[0][5][1], m.paintGrid[0][12][12]);
  ResolveTerritory(m);
  EXPECT_EQ(m.scores[0], 2);
  EXPECT_EQ(m.linkGrid[0][5][1], 1);
}
