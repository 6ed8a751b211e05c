// What the drawing tests share: the kit in test mode, pixels read back as (r, g, b), and
// small pictures made to order, either captured from the back buffer (no alpha) or
// written as PNG files.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tests/kit_session.h"
#include "tools/assetgen/png_file.h"

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

struct DrawTest : KitSession {
  static unsigned Colour(Rgb c) { return MakeColor(c.r, c.g, c.b); }

  static Rgb Pixel(int x, int y) {
    const uint32_t p = KitPixel(x, y);
    return {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)};
  }

  // The whole screen in one colour, with the drawing state back at its start.
  static void Reset(Rgb background) {
    SetBlend(BlendNone, 255);
    SetTint(255, 255, 255);
    SetClip(0, 0, 640, 480);
    DrawRect(0, 0, 640, 480, Colour(background), 1);
  }

  // A picture without alpha, w x h, row by row from `pixels`, captured from the screen.
  static int Capture(int w, int h, const std::vector<Rgb>& pixels) {
    Reset({0, 0, 0});
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) DrawRect(x, y, x + 1, y + 1, Colour(pixels[size_t(y) * w + x]), 1);
    const int image = MakeOffscreen(w, h, 0);
    CaptureTarget(0, 0, w, h, image, 1);
    return image;
  }

  // A PNG in the test's folder; alpha false writes RGB.
  std::string WritePng(const std::string& name, int w, int h, const std::vector<assetgen::Rgba>& pixels,
                       bool alpha) const {
    assetgen::Image im = assetgen::MakeImage(w, h);
    im.px = pixels;
    const std::string path = (dir / name).string();
    EXPECT_TRUE(assetgen::WritePng(path, im, alpha)) << path;
    return path;
  }

  // How many pixels of the rectangle (right/bottom exclusive) have the colour.
  static int CountIn(int x1, int y1, int x2, int y2, Rgb colour) {
    int n = 0;
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) n += Pixel(x, y) == colour;
    return n;
  }
};
