#include <cstring>
#include <vector>

#include "present/views.h"

#include "tests/present_harness.h"

namespace {

class Views : public PresentTest {
 protected:
  // Leaders at their starting places and, for the seats in play, a linked corner base
  // with its home block.
  static void SetUpArena() {
    const float start[4][2] = {{193, 153}, {623, 153}, {193, 583}, {623, 583}};
    for (int s = 0; s < SeatCount; ++s) {
      G().match.players[s].leaderX = start[s][0];
      G().match.players[s].leaderY = start[s][1];
      G().match.players[s].life = TakesPart(G().match.players[s]) ? 1000 : -1;
      if (TakesPart(G().match.players[s])) {
        const int corner = s % 2 ? GridSize - 1 : 0, row = s / 2 ? GridSize - 1 : 0;
        for (int dc = 0; dc < 3; ++dc)
          for (int dr = 0; dr < 3; ++dr) {
            const int c = corner + (s % 2 ? -dc : dc), r = row + (s / 2 ? -dr : dr);
            G().match.paintGrid[s][r][c] = (dc == 0 && dr == 0) ? BaseLevel : OwnedLevel;
            G().match.linkGrid[s][r][c] = 1;
          }
      }
    }
  }
  static void Draw() {
    ClearTarget();
    DrawMatchViews(G().match, G().match.matchFrame, A());
  }
};

const Rgb Black = {0, 0, 0};
const Rgb LightBlue = {100, 150, 255};

TEST_F(Views, TimerReadsWholeMinutesAndSecondsRoundedUp) {
  struct Case {
    int framesLeft;
    TimerReading reading;
  };
  const Case cases[] = {
      {36000, {1, 0, 0, 0}}, {35941, {1, 0, 0, 0}}, {35940, {-1, 9, 5, 9}}, {3600, {-1, 1, 0, 0}},
      {3541, {-1, 1, 0, 0}}, {3540, {-1, 0, 5, 9}}, {61, {-1, 0, 0, 2}},    {1, {-1, 0, 0, 1}},
      {0, {-1, 0, 0, 0}},    {-5, {-1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const TimerReading t = ReadTimer(c.framesLeft);
    EXPECT_EQ(t.minuteTens, c.reading.minuteTens) << c.framesLeft;
    EXPECT_EQ(t.minuteUnits, c.reading.minuteUnits) << c.framesLeft;
    EXPECT_EQ(t.secondTens, c.reading.secondTens) << c.framesLeft;
    EXPECT_EQ(t.secondUnits, c.reading.secondUnits) << c.framesLeft;
  }
}

TEST_F(Views, DividingLinesAndTimerBoxLieOverTheViews) {
  Seat(Human, Human, Human, Human);
  SetUpArena();
  Draw();
  // Thick black lines under one-pixel light-blue ones.
  for (int y : {5, 100, 300, 470}) {
    EXPECT_EQ(PixelAt(320, y), LightBlue) << y;
    EXPECT_EQ(PixelAt(318, y), Black) << y;
    EXPECT_EQ(PixelAt(322, y), Black) << y;
  }
  for (int x : {5, 100, 500, 630}) {
    EXPECT_EQ(PixelAt(x, 240), LightBlue) << x;
    EXPECT_EQ(PixelAt(x, 238), Black) << x;
    EXPECT_EQ(PixelAt(x, 242), Black) << x;
  }
  // The box: a black border, a light-blue outline, white inside where no digit lies.
  EXPECT_EQ(PixelAt(283, 223), Black);
  EXPECT_EQ(PixelAt(357, 257), Black);
  EXPECT_EQ(PixelAt(285, 225), LightBlue);
  EXPECT_EQ(PixelAt(354, 254), LightBlue);
  EXPECT_EQ(PixelAt(286, 226), (Rgb{255, 255, 255}));
  EXPECT_EQ(PixelAt(353, 253), (Rgb{255, 255, 255}));
}

TEST_F(Views, CellSquaresSitOnePixelAboveTheirRows) {
  Seat(Human, Absent, Absent, Absent);
  SetUpArena();
  A().topImage = -1;
  Draw();
  // Seat 0's leader at (193, 153) puts cell (0, 0) at x 127..151 and y 86..110 of its
  // view, cell (0, 1) from y 111 down: two outlines meet at 110/111.
  EXPECT_EQ(PixelAt(135, 86), Black);
  EXPECT_NE(PixelAt(135, 87), Black);
  EXPECT_EQ(PixelAt(135, 110), Black);
  EXPECT_EQ(PixelAt(135, 111), Black);
  EXPECT_NE(PixelAt(135, 112), Black);
}

TEST_F(Views, AbsentSeatShowsADarkViewWithTheWholeArenaMap) {
  Seat(Human, Absent, Human, Absent);
  SetUpArena();
  // Over a black backdrop the blank cells come out exactly grey; over the sky a trace of
  // its blue would remain.
  const int top = A().topImage;
  A().topImage = -1;
  Draw();
  A().topImage = top;
  for (int seat : {1, 3}) {
    const int mx = SeatViews[seat].absentMapX, my = SeatViews[seat].absentMapY;
    EXPECT_EQ(mx, 380);
    // An unpainted cell is a translucent white box over the darkened view; the
    // one-pixel gaps and the margins around the map stay dark.
    const Rgb blank = PixelAt(mx + 10 * 5 + 4, my + 10 * 5 + 4);
    EXPECT_GT(blank.r, 120);
    EXPECT_EQ(blank.r, blank.g);
    EXPECT_EQ(blank.g, blank.b);
    const Rgb gap = PixelAt(mx + 10 * 5 + 9, my + 10 * 5 + 4);
    EXPECT_LT(gap.r + gap.g + gap.b, 3 * 60) << "gap " << gap;
    const Rgb margin = PixelAt(mx - 30, my + 100);
    EXPECT_LT(margin.r + margin.g + margin.b, 3 * 60) << "margin " << margin;
    const Rgb below = PixelAt(mx + 100, my + 205);
    EXPECT_LT(below.r + below.g + below.b, 3 * 60) << "below " << below;
    // Seat 0's home block, top left, shows in its blue; seat 2's, bottom left, in yellow.
    const Rgb home0 = PixelAt(mx + 10 + 1, my + 1);
    EXPECT_GT(home0.b, 200) << home0;
    EXPECT_LT(home0.r, 80) << home0;
    const Rgb home2 = PixelAt(mx + 10 + 1, my + 10 * 19 + 1);
    EXPECT_GT(home2.r, 200) << home2;
    EXPECT_LT(home2.b, 80) << home2;
  }
}

// The notice's place follows from the clock: 1280 when it appears, one pixel left per
// frame; drawing it changes nothing in the match.
TEST_F(Views, TheNoticeIsDrawnWhereTheClockPutsIt) {
  Seat(Human, Human, Absent, Absent);
  SetUpArena();
  Match& m = G().match;
  auto pixelsAt = [&](int frame) {
    ClearTarget();
    DrawMatchViews(m, frame, A());
    return std::vector<Rgb>{PixelAt(100, 200), PixelAt(600, 270), PixelAt(20, 240)};
  };
  m.noticeIndex = -1;
  const std::vector<Rgb> none = pixelsAt(960);
  m.noticeIndex = 3;
  m.noticeShown = true;
  m.noticeFrame = 0;
  const Match before = m;
  EXPECT_NE(pixelsAt(960), none) << "centred at x 320, the banner spans the screen";
  EXPECT_EQ(pixelsAt(0), none) << "at x 1280 it has not come in yet";
  EXPECT_EQ(pixelsAt(2000), none) << "at x -720 it has gone out";
  EXPECT_EQ(std::memcmp(&before, &m, sizeof m), 0) << "drawing changed the match";
}

}  // namespace
