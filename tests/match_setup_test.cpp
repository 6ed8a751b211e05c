#include <gtest/gtest.h>

#include "match/state.h"
#include "match/territory.h"
#include "match/tick.h"
#include "match_fixture.h"

TEST(SetUpMatch, TwoSeatsLeaveTheOtherCornersAndCentreCellsOpen) {
  const Match m = FreshMatch({Human, Absent, Absent, Computer});
  // Empty seats' layers are fresh everywhere but where a seat in play has a base.
  auto isBaseOf0Or3 = [](int c, int r) { return (c == r && (c == 0 || c == 9 || c == 10 || c == 19)); };
  for (int s : {1, 2})
    for (int c = 0; c < GridSize; ++c)
      for (int r = 0; r < GridSize; ++r)
        EXPECT_EQ(m.paintGrid[s][r][c], isBaseOf0Or3(c, r) ? BarredLevel : FreshLevel) << s << " " << c << "," << r;
  for (auto [c, r] : {std::pair{19, 0}, {0, 19}, {10, 9}, {9, 10}})
    for (int s = 0; s < SeatCount; ++s) EXPECT_EQ(m.paintGrid[s][r][c], FreshLevel) << s << " " << c << "," << r;

  // Seat 3, a computer, is laid out exactly as a human seat would be.
  EXPECT_EQ(m.paintGrid[3][19][19], BaseLevel);
  EXPECT_EQ(m.paintGrid[3][10][10], BaseLevel);
  EXPECT_EQ(m.paintGrid[0][10][10], BarredLevel);
  EXPECT_EQ(m.paintGrid[3][17][17], OwnedLevel);
  EXPECT_EQ(m.paintGrid[0][17][17], FreshLevel);
  EXPECT_EQ(m.players[3].life, 1000);
  EXPECT_EQ(m.players[1].life, -1);
  EXPECT_FLOAT_EQ(m.players[3].leaderX, 623.0f);
  EXPECT_FLOAT_EQ(m.players[3].leaderY, 583.0f);
  for (int i = 0; i < UnitsPerSeat; ++i) {
    const Unit& u = m.players[3].units[i];
    EXPECT_EQ(u.hp, i < 20 ? 50 : -1);
    EXPECT_EQ(u.owner, i < 20 ? 3 : -1);
    EXPECT_EQ(u.state, Reserve);
    EXPECT_EQ(m.players[1].units[i].hp, -1);
  }
}

TEST(SetUpMatch, EverySeatStartsWithTenLinkedCells) {
  Match m = FreshMatch({Human, Computer, Computer, Human});
  ResolveTerritory(m);
  for (int s = 0; s < SeatCount; ++s) EXPECT_EQ(m.scores[s], 10);
  // The centre base is linked though no owned cell touches it.
  EXPECT_EQ(m.linkGrid[0][9][9], 1);
  EXPECT_EQ(m.linkGrid[3][18][18], 1);
}

TEST(SetUpMatch, SecondMatchKeepsSpareRecordsOutOfPlay) {
  Match m = FreshMatch({Human, Human, Absent, Absent});
  m.players[0].units[30] = {300.0f, 400.0f, 50, 2, 0, 7, SeekCell};
  m.noticeIndex = 3;
  m.noticeFrame = 2400;
  m.noticeShown = true;
  m.rushTimer = 99;
  m.leaderClaimTimer = 42;
  m.eventType = 2;
  m.matchFrame = 3000;
  m.random = 77;
  SetUpMatch(m, {7200, 0, 30});
  const Unit& u = m.players[0].units[30];
  EXPECT_FLOAT_EQ(u.x, 300.0f);
  EXPECT_FLOAT_EQ(u.y, 400.0f);
  EXPECT_EQ(u.power, 2);
  EXPECT_EQ(u.hp, -1);
  EXPECT_EQ(u.owner, -1);
  EXPECT_EQ(u.state, Reserve);
  EXPECT_EQ(u.cooldown, 0);
  // An abandoned match leaves no notice or event timer behind; the forecast itself is
  // cleared by StartMatch right after set-up.
  EXPECT_EQ(m.noticeIndex, -1);
  EXPECT_EQ(NoticeX(m, 0), 1280);
  EXPECT_EQ(NoticeX(m, 4000), 1280);
  EXPECT_EQ(m.rushTimer, 0);
  EXPECT_EQ(m.leaderClaimTimer, 0);
  EXPECT_EQ(m.matchFrame, 0);
  EXPECT_EQ(m.eventType, 2);
  // The new settings are the match's; the random sequence goes on from where it was.
  EXPECT_EQ(m.settings.timeLimit, 7200);
  EXPECT_EQ(m.settings.eventsOn, 0);
  EXPECT_EQ(m.settings.missRate, 30);
  EXPECT_EQ(m.random, 77u);
  StartMatch(m, m.settings);
  EXPECT_EQ(m.eventType, -1);
  EXPECT_EQ(m.random, 77u);
}

TEST(CellOf, TruncatesTowardZero) {
  struct Case {
    float x, y;
    int column, row;
  } cases[] = {
      {160.0f, 120.0f, 0, 0}, {184.9f, 144.9f, 0, 0}, {185.0f, 145.0f, 1, 1},
      {ArenaMaxX, ArenaMaxY, 19, 19}, {193.0f, 153.0f, 1, 1}, {623.0f, 583.0f, 18, 18},
  };
  for (const Case& c : cases) {
    const Cell cell = CellOf(c.x, c.y);
    EXPECT_EQ(cell.column, c.column) << c.x;
    EXPECT_EQ(cell.row, c.row) << c.y;
  }
  const Point centre = CellCentre(3, 5);
  EXPECT_EQ(centre.x, 247.5f);
  EXPECT_EQ(centre.y, 257.5f);
}

TEST(TerrainSpeed, FollowsTheLevelsOnTheCell) {
  Match m = FreshMatch({Human, Human, Absent, Absent});
  m.paintGrid[0][5][5] = PendingLevel;  // a claim of its own counts as its own
  m.paintGrid[1][6][6] = OwnedLevel;
  struct Case {
    int seat, column, row;
    float speed;
  } cases[] = {
      {0, 1, 1, 2.5f},   // home block
      {0, 0, 0, 2.5f},   // own base
      {0, 19, 0, 0.25f}, // another seat's base
      {0, 18, 1, 0.25f}, // another seat's home block
      {0, 6, 6, 0.25f},  // another seat's cell
      {0, 5, 5, 2.5f},
      {1, 5, 5, 0.25f},  // another seat's claim
      {0, 10, 15, 0.8f}, // nobody's
      {2, 10, 15, 0.8f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TerrainSpeed(m, c.seat, {c.column, c.row}), c.speed) << c.seat << " " << c.column;
}
