// Each seat's own shape, for players who cannot tell the seat colours apart: dots,
// stripes, a cross and a ring, laid over the seat's cells on the arena and the mini-map,
// and a badge beside its units and leader. The ink is light on the two dark seat colours
// and dark on the two light ones, with a rim of the other, so the shape shows on its own
// cell, on a base's white centre and in grey.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "shell/asset_table.h"
#include "tools/assetgen/pictures.h"

namespace assetgen {

namespace files = shell::files;

namespace {

const Rgba Light{255, 255, 255}, Dark{16, 16, 28};

enum Shape { Dots, Stripes, Cross, RingShape };

// The shape in white on a transparent square of `size`, drawn in a box inset by `inset`.
Image ShapeMask(Shape shape, int size, float inset, float stroke) {
  Image im = MakeImage(size, size);
  const float lo = inset, hi = size - inset, mid = size / 2.0f;
  switch (shape) {
    case Dots:
      for (float x : {lo + stroke, hi - stroke})
        for (float y : {lo + stroke, hi - stroke}) FillDisc(im, x, y, stroke * 0.9f, Light);
      break;
    case Stripes: {
      // Rising lines cut to the box: three on a cell, two where there is less room.
      const std::vector<float> offsets = size >= 20 ? std::vector<float>{-0.34f, 0.0f, 0.34f}
                                                    : std::vector<float>{-0.25f, 0.25f};
      for (float k : offsets) {
        const float o = k * (hi - lo);
        Line(im, std::max(lo, lo + o), std::min(hi, hi + o), std::min(hi, hi + o), std::max(lo, lo + o), stroke, Light);
      }
      break;
    }
    case Cross:
      Line(im, lo, lo, hi, hi, stroke, Light);
      Line(im, lo, hi, hi, lo, stroke, Light);
      break;
    case RingShape:
      Ring(im, mid, mid, (hi - lo) / 2 - stroke / 2, stroke, Light);
      break;
  }
  return im;
}

// The same shapes pixel by pixel, crisp where a smooth line would blur into grey: on a
// square of odd `size`, within `reach` pixels of its centre.
Image PixelMask(Shape shape, int size, float reach) {
  Image im = MakeImage(size, size);
  const int mid = size / 2;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int dx = x - mid, dy = y - mid, ax = std::abs(dx), ay = std::abs(dy);
      const float d = std::hypot(float(dx), float(dy));
      bool ink = false;
      switch (shape) {
        case Dots: ink = (ax == 2 || ax == 3) && (ay == 2 || ay == 3); break;
        case Stripes: ink = d <= reach && (dx + dy + 64) % 4 == 0; break;
        case Cross: ink = ax == ay && ax <= int(reach); break;
        case RingShape: ink = d >= reach - 1.2f && d <= reach; break;
      }
      if (ink) At(im, x, y) = Light;
    }
  return im;
}

// The mask in ink over a rim of the other tone.
Image Inked(const Image& mask, Rgba ink, Rgba rim, float rimWidth) {
  Image out = Outline(mask, rimWidth, WithAlpha(rim, 235));
  Image body = mask;
  for (Rgba& p : body.px) p = WithAlpha(ink, p.a);
  Blit(out, body, 0, 0);
  return out;
}

Rgba InkOf(int seat) { return seat < 2 ? Light : Dark; }  // blue and red are dark; yellow and green light
Rgba RimOf(int seat) { return seat < 2 ? Dark : Light; }

Image Strip(const shell::StripFile& f, Image (*frame)(int seat)) {
  Image strip = MakeImage(f.frameWidth * f.frames, f.frameHeight);
  for (int seat = 0; seat < f.frames; ++seat) Copy(strip, frame(seat), seat * f.frameWidth, 0);
  return strip;
}

Image CellPattern(int seat) {
  return Inked(ShapeMask(Shape(seat), files::CellPatterns.frameWidth, 4.5f, 2.2f), InkOf(seat), RimOf(seat), 1.4f);
}

Image MapPattern(int seat) {
  const int size = files::MapPatterns.frameWidth;
  Image im = Inked(PixelMask(Shape(seat), size, 3.3f), InkOf(seat), RimOf(seat), 1.0f);
  // The corners stay clear, so the marks of neighbouring cells never join up.
  for (int x : {0, size - 1})
    for (int y : {0, size - 1}) At(im, x, y) = {0, 0, 0, 0};
  return im;
}

// A round dark badge with a light rim and the shape in light ink: the same on every seat,
// so only the shape tells them apart.
Image SeatMark(int seat) {
  const int size = files::SeatMarks.frameWidth;
  const float mid = size / 2.0f;
  Image im = MakeImage(size, size);
  FillDisc(im, mid, mid, mid - 0.5f, Light);
  FillDisc(im, mid, mid, mid - 1.7f, Dark);
  Image shape = PixelMask(Shape(seat), size, 3.6f);
  Blit(im, shape, 0, 0);
  return im;
}

}  // namespace

void AddPatternPictures(std::vector<Picture>& out) {
  out.push_back({files::CellPatterns.path, Strip(files::CellPatterns, CellPattern)});
  out.push_back({files::MapPatterns.path, Strip(files::MapPatterns, MapPattern)});
  out.push_back({files::SeatMarks.path, Strip(files::SeatMarks, SeatMark)});
}

}  // namespace assetgen
