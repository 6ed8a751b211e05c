// Pictures: loading and its failures, handles, strips, and where scaled and stretched
// pictures land.
#include "tests/draw_fixture.h"

namespace {

using Pictures = DrawTest;
using assetgen::Rgba;

const Rgb Black{0, 0, 0}, Red{255, 0, 0}, Green{0, 255, 0}, Blue{0, 0, 255}, Yellow{255, 255, 0};

TEST_F(Pictures, MissingOrCorruptFilesGiveMinusOneAndNothingElseBreaks) {
  const int live = KitLiveImageCount();
  const std::string good = WritePng("good.png", 2, 1, {{255, 0, 0, 255}, {0, 255, 0, 255}}, false);
  const std::string corrupt = WriteFile("corrupt.png", "\x89PNG\r\n\x1a\nthis is not a picture");
  const std::string empty = WriteFile("empty.png", "");
  EXPECT_EQ(LoadPicture((dir / "missing.png").c_str(), 0), -1);
  EXPECT_EQ(LoadPicture(corrupt.c_str(), 0), -1);
  EXPECT_EQ(LoadPicture(empty.c_str(), 0), -1);
  EXPECT_EQ(LoadPicture(nullptr, 0), -1);
  int frames[3] = {7, 7, 7};
  EXPECT_EQ(LoadImageStrip(corrupt.c_str(), 3, 3, 1, 1, 1, frames, 0), -1);
  for (int f : frames) EXPECT_EQ(f, -1);

  // Handles that name nothing do nothing, whatever the call.
  const int freed = MakeOffscreen(4, 4, 0);
  EXPECT_EQ(FreeImage(freed), 0);
  Reset({10, 20, 30});
  for (const int bad : {-1, 0, freed, 123456}) {
    int w = 99, h = 99;
    EXPECT_EQ(GetImageSize(bad, &w, &h), -1) << bad;
    EXPECT_EQ(w, 99);
    EXPECT_EQ(DrawImage(0, 0, bad, 1), -1) << bad;
    EXPECT_EQ(DrawImageCentred(320, 240, 2.0, 0, bad, 1, 0), -1) << bad;
    EXPECT_EQ(DrawImageQuad(0, 0, 9, 0, 9, 9, 0, 9, bad, 1), -1) << bad;
    EXPECT_EQ(CaptureTarget(0, 0, 640, 480, bad, 1), -1) << bad;
    EXPECT_EQ(FreeImage(bad), -1) << bad;
  }
  EXPECT_EQ(CountIn(0, 0, 640, 480, {10, 20, 30}), 640 * 480);
  EXPECT_EQ(KitLiveImageCount(), live);  // failed loads and double frees hold nothing

  // Loading goes on working, and a freed handle is never handed out again.
  const int picture = LoadPicture(good.c_str(), 0);
  ASSERT_GT(picture, 0);
  EXPECT_EQ(KitLiveImageCount(), live + 1);
  EXPECT_NE(picture, freed);
  int w = 0, h = 0;
  ASSERT_EQ(GetImageSize(picture, &w, &h), 0);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  DrawImage(0, 0, picture, 0);
  EXPECT_EQ(Pixel(0, 0), Red);
  EXPECT_EQ(Pixel(1, 0), Green);
}

TEST_F(Pictures, StripFramesAreCutLeftToRightThenTopToBottom) {
  // A 3 x 2 sheet of 2 x 2 frames, each one colour; a frame's shade is its place.
  std::vector<Rgba> sheet(6 * 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) sheet[size_t(y) * 6 + x] = {uint8_t(10 * (y / 2 * 3 + x / 2 + 1)), 0, 0, 255};
  const std::string path = WritePng("sheet.png", 6, 4, sheet, false);
  int frames[5];
  ASSERT_EQ(LoadImageStrip(path.c_str(), 5, 3, 2, 2, 2, frames, 0), 0);
  for (int i = 0; i < 5; ++i) {
    int w = 0, h = 0;
    ASSERT_EQ(GetImageSize(frames[i], &w, &h), 0) << i;
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    Reset(Black);
    DrawImage(0, 0, frames[i], 0);
    EXPECT_EQ(CountIn(0, 0, 2, 2, {10 * (i + 1), 0, 0}), 4) << "frame " << i;
  }
  // Freeing one frame leaves its neighbours.
  FreeImage(frames[1]);
  EXPECT_EQ(GetImageSize(frames[2], nullptr, nullptr), 0);

  // A sheet too small for the layout gives nothing at all.
  int more[4] = {7, 7, 7, 7};
  EXPECT_EQ(LoadImageStrip(path.c_str(), 4, 4, 1, 2, 2, more, 0), -1);
  for (int f : more) EXPECT_EQ(f, -1);
}

TEST_F(Pictures, CaptureCopiesTheBackBufferIntoThePicture) {
  Reset(Black);
  DrawRect(10, 10, 12, 11, Colour(Red), 1);
  const int picture = MakeOffscreen(4, 4, 0);
  // A fresh picture is black.
  DrawRect(0, 0, 8, 8, Colour(Blue), 1);
  DrawImage(0, 0, picture, 0);
  EXPECT_EQ(CountIn(0, 0, 4, 4, Black), 16);
  // The rectangle (corners in either order) from (10, 10): its red row and black below.
  EXPECT_EQ(CaptureTarget(13, 13, 9, 9, picture, 1), 0);
  Reset(Yellow);
  DrawImage(100, 100, picture, 0);
  EXPECT_EQ(Pixel(100, 100), Black);  // (9, 9)
  EXPECT_EQ(Pixel(101, 101), Red);    // (10, 10)
  EXPECT_EQ(Pixel(102, 101), Red);
  EXPECT_EQ(Pixel(103, 101), Black);
  EXPECT_EQ(Pixel(103, 103), Black);
  EXPECT_EQ(Pixel(104, 104), Yellow);
  // Drawn transparent, its black lets the screen through.
  DrawImage(200, 200, picture, 1);
  EXPECT_EQ(CountIn(200, 200, 204, 204, Red), 2);
  EXPECT_EQ(CountIn(200, 200, 204, 204, Yellow), 14);
}

TEST_F(Pictures, CentredPicturesPutTheirMiddlePixelOnThePointAndScaleByNearestPixel) {
  // 2 x 2 quarters: red, green / blue, yellow.
  const int even = Capture(4, 4,
                           {Red, Red, Green, Green, Red, Red, Green, Green,  //
                            Blue, Blue, Yellow, Yellow, Blue, Blue, Yellow, Yellow});
  const int odd = Capture(3, 3, {Red, Red, Red, Red, Green, Red, Red, Red, Red});
  struct Case {
    const char* what;
    int image;
    double scale;
    int x1, y1, x2, y2;  // the box it covers
  };
  const Case cases[] = {
      {"even, 1", even, 1.0, 98, 98, 102, 102}, {"odd, 1", odd, 1.0, 99, 99, 102, 102},
      {"even, 2", even, 2.0, 96, 96, 104, 104}, {"even, 0.5", even, 0.5, 99, 99, 101, 101},
      {"odd, 3", odd, 3.0, 96, 96, 105, 105},
  };
  for (const Case& c : cases) {
    Reset(Black);
    DrawImageCentred(100, 100, c.scale, 0, c.image, 0, 0);
    const int area = (c.x2 - c.x1) * (c.y2 - c.y1);
    EXPECT_EQ(640 * 480 - CountIn(0, 0, 640, 480, Black), area) << c.what;
    EXPECT_EQ(CountIn(c.x1, c.y1, c.x2, c.y2, Black), 0) << c.what;
  }
  // The middle pixel of the odd picture on the point, however scaled.
  for (const double scale : {1.0, 3.0}) {
    Reset(Black);
    DrawImageCentred(100, 100, scale, 0, odd, 0, 0);
    EXPECT_EQ(Pixel(100, 100), Green) << scale;
    EXPECT_EQ(CountIn(0, 0, 640, 480, Green), int(scale * scale)) << scale;
  }
  // Each source pixel becomes a 2 x 2 block; halved, every other pixel is kept.
  Reset(Black);
  DrawImageCentred(100, 100, 2.0, 0, even, 0, 0);
  EXPECT_EQ(CountIn(96, 96, 100, 100, Red), 16);
  EXPECT_EQ(CountIn(100, 96, 104, 100, Green), 16);
  EXPECT_EQ(CountIn(96, 100, 100, 104, Blue), 16);
  EXPECT_EQ(CountIn(100, 100, 104, 104, Yellow), 16);
  Reset(Black);
  DrawImageCentredF(100.0f, 100.0f, 0.5, 0, even, 0, 0);
  EXPECT_EQ(Pixel(99, 99), Red);
  EXPECT_EQ(Pixel(100, 99), Green);
  EXPECT_EQ(Pixel(99, 100), Blue);
  EXPECT_EQ(Pixel(100, 100), Yellow);
  // Far off the screen or at no size, nothing.
  Reset(Black);
  DrawImageCentredF(-5000.0f, 100.0f, 2.0, 0, even, 0, 0);
  DrawImageCentred(100, 100, 0.0, 0, even, 0, 0);
  DrawImageCentred(100, 100, -1.0, 0, even, 0, 0);
  EXPECT_EQ(CountIn(0, 0, 640, 480, Black), 640 * 480);
}

TEST_F(Pictures, QuadsStretchThePictureOntoTheirCorners) {
  const int quarters = Capture(2, 2, {Red, Green, Blue, Yellow});
  // Upright: the rectangle from the first corner to the third, right and bottom out.
  Reset(Black);
  DrawImageQuad(10, 20, 30, 20, 30, 60, 10, 60, quarters, 0);
  EXPECT_EQ(CountIn(10, 20, 20, 40, Red), 10 * 20);
  EXPECT_EQ(CountIn(20, 20, 30, 40, Green), 10 * 20);
  EXPECT_EQ(CountIn(10, 40, 20, 60, Blue), 10 * 20);
  EXPECT_EQ(CountIn(20, 40, 30, 60, Yellow), 10 * 20);
  EXPECT_EQ(CountIn(0, 0, 640, 480, Black), 640 * 480 - 20 * 40);

  // Corners given from the top right: the same box, mirrored.
  Reset(Black);
  DrawImageQuad(30, 20, 10, 20, 10, 60, 30, 60, quarters, 0);
  EXPECT_EQ(CountIn(10, 20, 20, 40, Green), 10 * 20);
  EXPECT_EQ(CountIn(20, 20, 30, 40, Red), 10 * 20);
  EXPECT_EQ(CountIn(20, 40, 30, 60, Blue), 10 * 20);

  // A trapezoid narrow at the top: each corner region shows its quarter, nothing
  // outside the slanted sides.
  Reset(Black);
  DrawImageQuad(110, 100, 130, 100, 140, 140, 100, 140, quarters, 0);
  EXPECT_EQ(Pixel(112, 102), Red);
  EXPECT_EQ(Pixel(127, 102), Green);
  EXPECT_EQ(Pixel(103, 137), Blue);
  EXPECT_EQ(Pixel(136, 137), Yellow);
  EXPECT_EQ(Pixel(102, 102), Black);
  EXPECT_EQ(Pixel(137, 102), Black);
  EXPECT_EQ(Pixel(120, 140), Black);

  // Blended and clipped like any draw.
  Reset(Black);
  SetClip(0, 0, 20, 480);
  SetBlend(BlendAlpha, 128);
  DrawImageQuad(10, 20, 30, 20, 30, 60, 10, 60, quarters, 0);
  EXPECT_EQ(CountIn(10, 20, 20, 40, {128, 0, 0}), 10 * 20);
  EXPECT_EQ(CountIn(20, 20, 30, 60, Black), 10 * 40);
}

TEST_F(Pictures, EndingTheKitFreesEveryPicture) {
  const int picture = MakeOffscreen(4, 4, 0);
  ASSERT_EQ(GetImageSize(picture, nullptr, nullptr), 0);
  SetBlend(BlendAdd, 50);
  EndKit();
  ASSERT_EQ(StartKit(), 0);
  EXPECT_EQ(GetImageSize(picture, nullptr, nullptr), -1);
  EXPECT_EQ(KitLiveImageCount(), 0);
  EXPECT_NE(MakeOffscreen(4, 4, 0), picture);
  EXPECT_EQ(KitLiveImageCount(), 1);
  // The drawing state starts afresh too: no more adding.
  ClearTarget();
  DrawRect(0, 0, 1, 1, Colour(Red), 1);
  EXPECT_EQ(Pixel(0, 0), Red);
}

}  // namespace

namespace {
// The game's own way: pictures decode on the loader thread, and a draw that comes first
// decodes its picture itself or waits for it; a file that breaks after its header then
// draws nothing, as a freed picture would.
TEST_F(Pictures, BackgroundLoadsDrawTheSameAndBrokenFilesDrawNothing) {
  KitSetBackgroundLoads(true);
  std::vector<Rgba> sheet(64 * 8);
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 8; ++y) sheet[size_t(y) * 64 + x] = {uint8_t(x / 8 * 30), 0, 0, 255};
  const std::string good = WritePng("sheet.png", 64, 8, sheet, false);
  std::string broken = WritePng("broken.png", 64, 8, sheet, false);
  std::filesystem::resize_file(broken, 40);  // the header survives, the pixels do not

  std::vector<int> handles;
  for (int round = 0; round < 20; ++round) {
    int frames[8];
    ASSERT_EQ(LoadImageStrip(good.c_str(), 8, 8, 1, 8, 8, frames, 0), 0);
    handles.insert(handles.end(), frames, frames + 8);
  }
  const int lost = LoadPicture(broken.c_str(), 0);
  int frames[2];
  ASSERT_EQ(LoadImageStrip(broken.c_str(), 2, 2, 1, 8, 8, frames, 0), 0);
  int w = 0, h = 0;
  ASSERT_EQ(GetImageSize(handles[3], &w, &h), 0);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 8);
  int nine[9];
  EXPECT_EQ(LoadImageStrip(good.c_str(), 9, 9, 1, 8, 8, nine, 0), -1) << "the header shows the sheet too small";

  Reset({0, 0, 255});
  for (size_t i = 0; i < handles.size(); ++i) {
    DrawImage(0, 0, handles[i], 0);
    ASSERT_EQ(Pixel(3, 3), (Rgb{int(i % 8) * 30, 0, 0})) << i;
  }
  Reset({0, 0, 255});
  for (const int bad : {lost, frames[0], frames[1]}) {
    EXPECT_EQ(DrawImage(0, 0, bad, 1), -1);
    EXPECT_EQ(GetImageSize(bad, &w, &h), -1);
  }
  EXPECT_EQ(Pixel(3, 3), (Rgb{0, 0, 255}));
  KitSetBackgroundLoads(false);
}
}  // namespace
