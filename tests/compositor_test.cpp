// The pixel maths of every blend mode with tint and clip, and the shapes' coverage.
#include "tests/draw_fixture.h"

namespace {

using Compositor = DrawTest;

const Rgb Black{0, 0, 0}, White{255, 255, 255};
const Rgb Under{100, 150, 200}, Over{200, 100, 50};

// Worked by hand from the formulas of the compositor's header, for Over drawn on Under.
struct BlendCase {
  const char* what;
  int mode, param;
  Rgb tint;
  Rgb expected;
};
const BlendCase BlendCases[] = {
    {"none ignores its parameter", BlendNone, 7, White, Over},
    {"alpha 128", BlendAlpha, 128, White, {150, 125, 125}},
    {"alpha 1 barely moves", BlendAlpha, 1, White, {100, 150, 199}},
    {"alpha 0 draws nothing", BlendAlpha, 0, White, Under},
    {"alpha clamped to 255", BlendAlpha, 300, White, Over},
    {"add 128", BlendAdd, 128, White, {200, 200, 225}},
    {"add saturates", BlendAdd, 255, White, {255, 250, 250}},
    {"subtract 128", BlendSubtract, 128, White, {0, 100, 175}},
    {"subtract stops at 0", BlendSubtract, 255, White, {0, 50, 150}},
    {"subtract clamped to 0 draws nothing", BlendSubtract, -5, White, Under},
    {"tint alone", BlendNone, 255, {128, 255, 0}, {100, 100, 0}},
    {"tint then alpha 128", BlendAlpha, 128, {128, 255, 0}, {100, 125, 100}},
    {"tint then add 200", BlendAdd, 200, {128, 255, 0}, {178, 228, 200}},
};

TEST_F(Compositor, BlendModesWithTintGiveTheHandWorkedPixels) {
  // The same maths whatever draws: a filled rectangle, or a picture drawn opaque.
  const int picture = Capture(4, 4, std::vector<Rgb>(16, Over));
  ASSERT_GT(picture, 0);
  for (const bool asPicture : {false, true})
    for (const BlendCase& c : BlendCases) {
      Reset(Under);
      SetClip(0, 0, 640, 480);
      SetBlend(c.mode, c.param);
      SetTint(c.tint.r, c.tint.g, c.tint.b);
      if (asPicture)
        DrawImage(10, 10, picture, 0);
      else
        DrawRect(10, 10, 14, 14, Colour(Over), 1);
      const char* source = asPicture ? "picture" : "rectangle";
      EXPECT_EQ(Pixel(10, 10), c.expected) << c.what << ", " << source;
      EXPECT_EQ(Pixel(13, 13), c.expected) << c.what << ", " << source;
      EXPECT_EQ(Pixel(14, 13), Under) << c.what << ", " << source;
      EXPECT_EQ(Pixel(9, 10), Under) << c.what << ", " << source;
    }
}

TEST_F(Compositor, PicturesWithAlphaBlendByItWhenTransparent) {
  const std::string path =
      WritePng("alpha.png", 3, 1, {{200, 100, 50, 255}, {200, 100, 50, 128}, {200, 100, 50, 0}}, true);
  const int picture = LoadPicture(path.c_str(), 0);
  ASSERT_GT(picture, 0);
  struct Case {
    int mode, param, transparent;
    Rgb solid, half, clear;
  };
  const Case cases[] = {
      {BlendNone, 255, 1, Over, {150, 125, 125}, Under},
      // The weight is the pixel's alpha times the parameter: 128 * 128 / 255 = 64.
      {BlendAlpha, 128, 1, {150, 125, 125}, {125, 137, 162}, Under},
      {BlendAdd, 255, 1, {255, 250, 250}, {200, 200, 225}, Under},
      // Drawn opaque, the alpha channel is not looked at.
      {BlendNone, 255, 0, Over, Over, Over},
  };
  for (const Case& c : cases) {
    Reset(Under);
    SetBlend(c.mode, c.param);
    DrawImage(20, 20, picture, c.transparent);
    EXPECT_EQ(Pixel(20, 20), c.solid) << c.mode << "/" << c.transparent;
    EXPECT_EQ(Pixel(21, 20), c.half) << c.mode << "/" << c.transparent;
    EXPECT_EQ(Pixel(22, 20), c.clear) << c.mode << "/" << c.transparent;
  }
}

TEST_F(Compositor, CapturesDrawnTransparentSkipBlackOnly) {
  const Rgb dark{1, 0, 0};  // nearly black is still a colour
  const int picture = Capture(3, 1, {Black, Over, dark});
  for (const int transparent : {0, 1}) {
    Reset(Under);
    DrawImage(5, 5, picture, transparent);
    EXPECT_EQ(Pixel(5, 5), transparent ? Under : Black);
    EXPECT_EQ(Pixel(6, 5), Over);
    EXPECT_EQ(Pixel(7, 5), dark);
  }
  // The key is the picture's own black, before a tint could make other pixels black.
  Reset(Under);
  SetTint(0, 0, 0);
  DrawImage(5, 5, picture, 1);
  EXPECT_EQ(Pixel(5, 5), Under);
  EXPECT_EQ(Pixel(6, 5), Black);
}

TEST_F(Compositor, RectanglesExcludeTheirRightAndBottomEdges) {
  Reset(Black);
  DrawRect(10, 20, 14, 23, Colour(White), 1);
  EXPECT_EQ(CountIn(0, 0, 640, 480, White), 4 * 3);
  EXPECT_EQ(CountIn(10, 20, 14, 23, White), 4 * 3);

  // Corners in the other order draw the same.
  Reset(Black);
  DrawRect(14, 23, 10, 20, Colour(White), 1);
  EXPECT_EQ(CountIn(10, 20, 14, 23, White), 4 * 3);

  // An outline touches each edge pixel once: blended additively, corners are no brighter.
  Reset(Black);
  SetBlend(BlendAdd, 255);
  DrawRect(30, 30, 36, 35, MakeColor(100, 100, 100), 0);
  const Rgb edge{100, 100, 100};
  EXPECT_EQ(CountIn(30, 30, 36, 35, edge), 2 * 6 + 2 * 3);
  EXPECT_EQ(CountIn(31, 31, 35, 34, Black), 4 * 3);
  EXPECT_EQ(CountIn(0, 0, 640, 480, edge), 2 * 6 + 2 * 3);

  // Nothing for an empty rectangle; an outline one pixel high is one row.
  Reset(Black);
  DrawRect(50, 50, 50, 60, Colour(White), 1);
  DrawRect(60, 50, 65, 51, Colour(White), 0);
  EXPECT_EQ(CountIn(0, 0, 640, 480, White), 5);
}

TEST_F(Compositor, ClipLimitsEveryDrawAndClearIgnoresIt) {
  // Corners reversed, and beyond the screen on the other side.
  struct Case {
    int x1, y1, x2, y2;
    int left, top, right, bottom;
  };
  const Case cases[] = {
      {30, 40, 10, 20, 10, 20, 30, 40},
      {-50, 470, 8, 900, 0, 470, 8, 480},
      {700, -5, 630, 3, 630, 0, 640, 3},
      {100, 100, 100, 200, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Reset(Black);
    SetClip(c.x1, c.y1, c.x2, c.y2);
    DrawRect(-10, -10, 700, 700, Colour(White), 1);
    const int inside = (c.right - c.left) * (c.bottom - c.top);
    EXPECT_EQ(CountIn(0, 0, 640, 480, White), inside) << c.x1 << "," << c.y1;
    if (inside) {
      EXPECT_EQ(CountIn(c.left, c.top, c.right, c.bottom, White), inside) << c.x1 << "," << c.y1;
    }
  }
  // The clip stays in force for pictures and shapes until changed.
  const int picture = Capture(8, 8, std::vector<Rgb>(64, Over));
  Reset(Black);
  SetClip(2, 2, 4, 640);
  DrawImage(0, 0, picture, 0);
  DrawSegment(0, 9, 10, 9, Colour(White), 1);
  EXPECT_EQ(CountIn(0, 0, 640, 480, Over), 2 * 6);
  EXPECT_EQ(CountIn(0, 0, 640, 480, White), 2);

  SetBlend(BlendAlpha, 10);
  SetTint(0, 0, 0);
  ClearTarget();
  EXPECT_EQ(CountIn(0, 0, 640, 480, Black), 640 * 480);
}

TEST_F(Compositor, SegmentsCoverTheirThicknessAndStopBeforeTheirEnd) {
  Reset(Black);
  DrawSegment(100, 10, 100, 50, Colour(White), 7);
  EXPECT_EQ(CountIn(97, 10, 104, 50, White), 7 * 40);
  EXPECT_EQ(CountIn(0, 0, 640, 480, White), 7 * 40);

  Reset(Black);
  DrawSegment(10, 100, 60, 100, Colour(White), 5);
  EXPECT_EQ(CountIn(10, 98, 60, 103, White), 5 * 50);
  EXPECT_EQ(CountIn(0, 0, 640, 480, White), 5 * 50);

  // Thickness 1, any direction: one pixel per step, the end point left out.
  struct Thin {
    int x1, y1, x2, y2, pixels;
  };
  for (const Thin& t : {Thin{10, 10, 20, 10, 10}, Thin{20, 10, 10, 10, 10}, Thin{10, 10, 10, 30, 20},
                        Thin{10, 10, 20, 20, 10}, Thin{10, 10, 30, 15, 20}, Thin{5, 5, 5, 5, 0}}) {
    Reset(Black);
    SetBlend(BlendAdd, 255);  // a pixel drawn twice would show brighter
    DrawSegment(t.x1, t.y1, t.x2, t.y2, MakeColor(100, 100, 100), 1);
    EXPECT_EQ(CountIn(0, 0, 640, 480, {100, 100, 100}), t.pixels) << t.x1 << "," << t.y1 << " " << t.x2 << "," << t.y2;
    if (t.pixels) {
      EXPECT_EQ(Pixel(t.x1, t.y1), (Rgb{100, 100, 100}));
      EXPECT_EQ(Pixel(t.x2, t.y2), Black);
    }
  }
}

TEST_F(Compositor, DiscsAreRoundAndOutlinesHollow) {
  Reset(Black);
  DrawDisc(100, 100, 5, Colour(White), 1, 1);
  // 2r + 1 across in both directions, symmetric, nothing outside the box.
  for (int d = -5; d <= 5; ++d) {
    EXPECT_EQ(Pixel(100 + d, 100), White) << d;
    EXPECT_EQ(Pixel(100, 100 + d), White) << d;
  }
  EXPECT_EQ(CountIn(0, 0, 640, 480, White), CountIn(95, 95, 106, 106, White));
  EXPECT_EQ(Pixel(95, 95), Black);  // the corner of the box is outside
  for (int y = 95; y < 106; ++y)
    for (int x = 95; x < 106; ++x) EXPECT_EQ(Pixel(x, y), Pixel(200 - x, 200 - y)) << x << "," << y;

  Reset(Black);
  SetBlend(BlendAdd, 255);
  DrawDisc(100, 100, 8, MakeColor(100, 100, 100), 0, 2);
  const Rgb ring{100, 100, 100};
  EXPECT_EQ(Pixel(100, 100), Black);
  EXPECT_EQ(Pixel(108, 100), ring);
  EXPECT_EQ(Pixel(107, 100), ring);
  EXPECT_EQ(Pixel(106, 100), Black);
  EXPECT_EQ(Pixel(100, 92), ring);
  EXPECT_EQ(CountIn(0, 0, 640, 480, {200, 200, 200}), 0) << "a ring pixel drawn twice";

  Reset(Black);
  DrawDisc(100, 100, 0, Colour(White), 1, 1);
  DrawDisc(200, 100, -3, Colour(White), 1, 1);
  EXPECT_EQ(CountIn(0, 0, 640, 480, White), 1);
}

}  // namespace
