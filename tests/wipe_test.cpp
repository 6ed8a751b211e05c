// The screen wipe as it draws: the covered part, the soft edge, both directions, black
// for a screen never captured, and the transparent hand-over.
#include "shell/wipe.h"

#include "tests/draw_fixture.h"

namespace {

using namespace shell;

const Rgb Black{0, 0, 0}, Red{255, 0, 0}, Blue{0, 0, 255};

struct Wipe : DrawTest {
  int oldPicture = 0, newPicture = 0;

  void SetUp() override {
    DrawTest::SetUp();
    oldPicture = FullScreen(Red, Red);
    newPicture = FullScreen(Blue, Blue);
  }

  // A 640 x 480 capture: the top half in one colour, the bottom half in another.
  static int FullScreen(Rgb top, Rgb bottom) {
    Reset(top);
    DrawRect(0, 240, 640, 480, Colour(bottom), 1);
    int picture = 0;
    CaptureSnapshot(picture);
    return picture;
  }

  // Column x of the new picture blended over the old one at weight a.
  static Rgb Mixed(int a, Rgb under = Red, Rgb over = Blue) {
    auto mix = [a](int o, int u) { return int((o * a + u * (255 - a)) * 2 + 255) / 510; };
    return {mix(over.r, under.r), mix(over.g, under.g), mix(over.b, under.b)};
  }
};

TEST_F(Wipe, EachStepShowsTheNewPictureCoveringAndFadingAcrossTheEdge) {
  struct Case {
    int step;
    int column;  // counted from the edge the new picture enters at
    Rgb expected;
  };
  const Case cases[] = {
      // Step 0: only the old picture.
      {0, 0, Red},
      {0, 639, Red},
      // Step 20: the edge at 64; columns 0..63 covered, then 256 columns fading out.
      {20, 0, Blue},
      {20, 63, Blue},
      {20, 64, Blue},
      {20, 100, Mixed(255 - 36)},
      {20, 318, Mixed(1)},
      {20, 319, Red},
      {20, 500, Red},
      // The last step: 624 columns covered, the last 16 nearly.
      {55, 623, Blue},
      {55, 624, Blue},
      {55, 639, Mixed(240)},
  };
  for (const int fromRight : {0, 1})
    for (const Case& c : cases) {
      DrawWipeStep(c.step, oldPicture, newPicture, 0, fromRight);
      const int x = fromRight ? 639 - c.column : c.column;
      for (const int y : {0, 250, 479})
        EXPECT_EQ(Pixel(x, y), c.expected) << "step " << c.step << ", column " << c.column
                                           << (fromRight ? " from the right" : " from the left") << ", y " << y;
    }
}

TEST_F(Wipe, ANeverCapturedScreenSweepsInBlack) {
  DrawWipeStep(20, oldPicture, 0, 1, 0);
  EXPECT_EQ(Pixel(10, 100), Black);
  EXPECT_EQ(Pixel(100, 100), Mixed(219, Red, Black));
  EXPECT_EQ(Pixel(400, 100), Red);
}

TEST_F(Wipe, TransparentHandOverLetsTheOldScreenThroughTheBlack) {
  const int halfBlack = FullScreen(Blue, Black);
  for (const int transparent : {0, 1}) {
    DrawWipeStep(40, oldPicture, halfBlack, transparent, 1);
    EXPECT_EQ(Pixel(500, 100), Blue) << transparent;
    EXPECT_EQ(Pixel(500, 300), transparent ? Red : Black) << transparent;
    // In the soft edge too, black is skipped rather than blended.
    EXPECT_EQ(Pixel(639 - 384 - 100, 300), transparent ? Red : Mixed(155, Red, Black)) << transparent;
  }
}

TEST_F(Wipe, TheLastStepLeavesTheStateClean) {
  Reset(Red);
  for (int step = 0; step < WipeSteps; ++step) DrawWipeStep(step, oldPicture, newPicture, 0, 0);
  EXPECT_EQ(Pixel(0, 0), Blue);
  EXPECT_EQ(Pixel(639, 479), Mixed(240));
  // Whole-screen clip, no blending: a plain fill covers everything.
  DrawRect(0, 0, 640, 480, Colour(Black), 1);
  EXPECT_EQ(CountIn(0, 0, 640, 480, Black), 640 * 480);
}

}  // namespace
