// The two full-screen backdrops: a calm landscape under the match and the entry
// screen, and a dotted pattern behind the menus.
#include <cmath>

#include "tools/assetgen/pictures.h"

namespace assetgen {

namespace {

// Pixel-art banding: gradients step every few pixels instead of running smoothly.
float Band(float t, int steps) { return std::floor(t * steps) / steps; }

void Cloud(Image& im, float x, float y, float s) {
  Rgba white{255, 255, 255, 235}, shadow{215, 228, 245, 235};
  FillEllipse(im, x, y + 6 * s, 46 * s, 12 * s, shadow);
  FillDisc(im, x - 24 * s, y, 16 * s, white);
  FillDisc(im, x, y - 8 * s, 22 * s, white);
  FillDisc(im, x + 24 * s, y, 15 * s, white);
  FillEllipse(im, x, y + 4 * s, 44 * s, 10 * s, white);
}

}  // namespace

Image MakeTopBackground() {
  Image im = MakeImage(640, 480);
  Rgba skyTop{120, 180, 245}, skyLow{215, 238, 255};
  for (int y = 0; y < 480; ++y) {
    Rgba c = Mix(skyTop, skyLow, Band(std::min(y / 300.0f, 1.0f), 12));
    for (int x = 0; x < 640; ++x) At(im, x, y) = c;
  }
  Glow(im, 520, 90, 90, {255, 250, 210, 160}, 1.5f);
  FillDisc(im, 520, 90, 26, {255, 246, 190});
  Cloud(im, 120, 80, 1.0f);
  Cloud(im, 330, 140, 0.7f);
  Cloud(im, 600, 190, 0.8f);
  // Three rows of rolling hills, farther ones paler.
  struct Hill {
    float base, amp, freq, phase;
    Rgba top, bottom;
  } hills[] = {
      {300, 22, 0.011f, 0.5f, {150, 205, 160}, {130, 190, 150}},
      {345, 26, 0.015f, 2.0f, {110, 195, 110}, {90, 175, 100}},
      {400, 20, 0.009f, 4.0f, {80, 175, 80}, {60, 150, 70}},
  };
  for (const Hill& h : hills)
    for (int x = 0; x < 640; ++x) {
      float ridge = h.base - h.amp * std::sin(x * h.freq + h.phase) - h.amp * 0.4f * std::sin(x * h.freq * 2.7f);
      for (int y = int(ridge); y < 480; ++y) {
        float t = Band((y - ridge) / (480 - ridge), 6);
        At(im, x, y) = Mix(h.top, h.bottom, t);
      }
      if (int(ridge) >= 0 && int(ridge) < 480) At(im, x, int(ridge)) = Shade(h.top, 1.25f);
    }
  // Little flowers in the seat colours dot the nearest hill.
  Rng rng(7);
  for (int i = 0; i < 60; ++i) {
    int x = int(rng.Range(4, 636)), y = int(rng.Range(420, 476));
    Rgba c = SeatShades[i % 4];
    FillRect(im, x, y, x + 2, y + 2, c);
    Put(im, x, y + 2, {50, 120, 50});
  }
  return im;
}

Image MakeDotsBackground() {
  Image im = MakeImage(640, 480);
  Rgba a{205, 232, 255}, b{255, 228, 240};
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) At(im, x, y) = Mix(a, b, Band((x + y) / 1120.0f, 10));
  // A lattice of dots, every other row shifted, cycling through the seat colours.
  const int step = 32;
  for (int row = 0; row * step < 480 + step; ++row)
    for (int col = -1; col * step < 640 + step; ++col) {
      float x = col * step + (row % 2 ? step / 2.0f : 0.0f) + 8, y = row * step + 8;
      Rgba c = Mix(SeatShades[(row + col + 8) % 4], {255, 255, 255}, 0.55f);
      FillDisc(im, x, y, 7, WithAlpha(c, 210));
      FillDisc(im, x - 2, y - 2, 2.5f, {255, 255, 255, 200});
    }
  return im;
}

}  // namespace assetgen
