// Text: anti-aliased glyphs in the colour times the tint, Japanese glyphs, and no font.
#include "platform/compositor.h"
#include "tests/draw_fixture.h"

namespace {

struct Text : DrawTest {
  void SetUp() override {
    DrawTest::SetUp();
    SetFontFace("メイリオ", 0);
    SetTextSize(22);
    SetFontWeight(8);
  }

  // The lit pixels of the screen, as (x, y) pairs, on a black background.
  static std::vector<std::pair<int, int>> Lit() {
    std::vector<std::pair<int, int>> lit;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (KitPixel(x, y) != 0) lit.push_back({x, y});
    return lit;
  }
};

const Rgb Black{0, 0, 0};

TEST_F(Text, GlyphsAreAntiAliasedInTheColourTimesTheTint) {
  Reset(Black);
  SetTint(255, 128, 64);
  ASSERT_EQ(DrawTextF(50, 60, MakeColor(255, 255, 128), "Score %02d", 7), 0);
  const auto lit = Text::Lit();
  ASSERT_GT(lit.size(), 100u);
  // Every pixel has the hue of (255, 128, 32); its weight is the glyph's coverage.
  int full = 0, partial = 0;
  for (auto [x, y] : lit) {
    const Rgb p = Pixel(x, y);
    ASSERT_EQ(p.g, int(Div255(p.r * 128))) << x << "," << y << " " << p;
    ASSERT_EQ(p.b, int(Div255(p.r * 32))) << x << "," << y << " " << p;
    (p.r == 255 ? full : partial) += 1;
    // Placed by its top-left corner.
    EXPECT_GE(x, 50);
    EXPECT_GE(y, 60);
    EXPECT_LT(y, 60 + 40);
  }
  EXPECT_GT(full, 20);
  EXPECT_GT(partial, 20) << "no anti-aliased edge pixels";
}

TEST_F(Text, TextBlendsLikeAnyDraw) {
  Reset({100, 100, 100});
  SetBlend(BlendAdd, 255);
  DrawTextF(10, 10, MakeColor(255, 255, 255), "W");
  int brighter = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) {
      const Rgb p = Pixel(x, y);
      EXPECT_GE(p.r, 100);
      brighter += p.r > 100;
    }
  EXPECT_GT(brighter, 20);
  // A parameter of 0 and a clip elsewhere both leave the screen alone.
  Reset(Black);
  SetBlend(BlendAlpha, 0);
  DrawTextF(10, 10, MakeColor(255, 255, 255), "W");
  SetBlend(BlendNone, 255);
  SetClip(300, 300, 400, 400);
  DrawTextF(10, 10, MakeColor(255, 255, 255), "W");
  EXPECT_TRUE(Text::Lit().empty());
}

TEST_F(Text, JapaneseGlyphsAreDrawnNotPlaceholders) {
  // A font without these glyphs would draw the same empty box for each.
  std::vector<std::vector<std::pair<int, int>>> shapes;
  for (const char* glyph : {"参", "加", "ゲ"}) {
    Reset(Black);
    ASSERT_EQ(DrawTextF(0, 0, MakeColor(255, 255, 255), "%s", glyph), 0);
    shapes.push_back(Text::Lit());
    EXPECT_GT(shapes.back().size(), 60u) << glyph;
  }
  EXPECT_NE(shapes[0], shapes[1]);
  EXPECT_NE(shapes[1], shapes[2]);
  // A cached string drawn again is the same picture.
  Reset(Black);
  DrawTextF(0, 0, MakeColor(255, 255, 255), "%s", "ゲ");
  EXPECT_EQ(Text::Lit(), shapes[2]);
}

TEST_F(Text, LongAndEmptyStringsAreFine) {
  Reset(Black);
  const std::string longText(600, 'x');
  EXPECT_EQ(DrawTextF(0, 0, MakeColor(255, 255, 255), "%s", longText.c_str()), 0);
  EXPECT_GT(Text::Lit().size(), 500u);
  Reset(Black);
  EXPECT_EQ(DrawTextF(0, 0, MakeColor(255, 255, 255), "%s", ""), 0);
  EXPECT_TRUE(Text::Lit().empty());
}

TEST_F(Text, StringsDroppedFromTheCacheComeBackTheSame) {
  Reset(Black);
  DrawTextF(0, 0, MakeColor(255, 255, 255), "%d", 5);
  const auto first = Text::Lit();
  // Far more distinct strings than are kept, as the tally's counts and the clock make.
  for (int i = 0; i < 1000; ++i) DrawTextF(0, 100, MakeColor(255, 255, 255), "%d", i);
  Reset(Black);
  DrawTextF(0, 0, MakeColor(255, 255, 255), "%d", 5);
  EXPECT_EQ(Text::Lit(), first);
}

TEST_F(Text, WithoutAFontNothingIsDrawn) {
  Reset(Black);
  SetTextSize(0);
  EXPECT_EQ(DrawTextF(0, 0, MakeColor(255, 255, 255), "%s", "参加"), -1);
  // Ending the kit forgets the face as well as the font.
  EndKit();
  ASSERT_EQ(StartKit(), 0);
  Reset(Black);
  EXPECT_EQ(DrawTextF(0, 0, MakeColor(255, 255, 255), "%s", "参加"), -1);
  EXPECT_TRUE(Text::Lit().empty());
  // Set again, it draws.
  SetFontFace("メイリオ", 0);
  EXPECT_EQ(DrawTextF(0, 0, MakeColor(255, 255, 255), "%s", "参加"), 0);
  EXPECT_FALSE(Text::Lit().empty());
}

}  // namespace
