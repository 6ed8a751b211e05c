// The drawing state (blend, tint, clip, target), the back buffer as tests read it, and
// the shapes: rectangles, segments and discs.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "platform/compositor.h"
#include "platform/images.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/kit_test.h"
#include "platform/text.h"

namespace {

int Clamp255(int v) { return std::clamp(v, 0, 255); }

// Fills [x1, x2) of row y, clipped, with the painter picked for this shape.
struct SpanFiller {
  BlockPainter painter;
  Paint paint;

  explicit SpanFiller(uint32_t colour) : painter(PickPainter(SourceSolid, colour, paint)) {}

  void operator()(int x1, int x2, int y) const {
    const ClipRect& c = drawState.clip;
    if (y < c.y1 || y >= c.y2) return;
    x1 = std::max(x1, c.x1);
    x2 = std::min(x2, c.x2);
    if (x1 < x2) PaintRow(painter, paint, x1, x2, y, nullptr);
  }
};

// Thickness 1: the classic stepping line, first point drawn, last one not (as a
// rectangle's right edge is not).
void ThinSegment(int x1, int y1, int x2, int y2, const SpanFiller& fill) {
  const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  int x = x1, y = y1;
  while (x != x2 || y != y2) {
    fill(x, x + 1, y);
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// The integer range of i with lo <= k * i + b < hi (half open), intersected into
// [first, last]. k == 0 keeps everything or nothing.
void Narrow(double k, double b, double lo, double hi, int& first, int& last) {
  if (k == 0) {
    if (b < lo || b >= hi) last = first - 1;
    return;
  }
  int from, to;
  if (k > 0) {
    from = static_cast<int>(std::ceil((lo - b) / k));
    to = static_cast<int>(std::ceil((hi - b) / k)) - 1;
  } else {
    from = static_cast<int>(std::floor((hi - b) / k)) + 1;
    to = static_cast<int>(std::floor((lo - b) / k));
  }
  first = std::max(first, from);
  last = std::min(last, to);
}

// Thicker: every pixel whose centre lies within the band of the given width around the
// line, between the first point (included) and the last (excluded). An axis-parallel
// segment of thickness t at x covers the t columns centred on x.
void ThickSegment(int x1, int y1, int x2, int y2, int thickness, const SpanFiller& fill) {
  const double dx = x2 - x1, dy = y2 - y1, len = std::hypot(dx, dy);
  if (len == 0) return;
  const double ux = dx / len, uy = dy / len, half = thickness / 2.0;
  const int reach = thickness / 2 + 1;
  const int top = std::max(std::min(y1, y2) - reach, drawState.clip.y1);
  const int bottom = std::min(std::max(y1, y2) + reach, drawState.clip.y2 - 1);
  const int left = std::min(x1, x2) - reach, right = std::max(x1, x2) + reach;
  for (int y = top; y <= bottom; ++y) {
    // Offsets from the first point, pixel centre to pixel centre: along = (i - x1) ux +
    // (y - y1) uy, across = (i - x1) uy - (y - y1) ux.
    const double ry = y - y1;
    int first = left, last = right;
    Narrow(ux, -x1 * ux + ry * uy, 0, len, first, last);
    Narrow(uy, -x1 * uy - ry * ux, -half, half, first, last);
    if (first <= last) fill(first, last + 1, y);
  }
}

}  // namespace

const uint32_t* KitBackBuffer() { return targetPixels; }

namespace {

struct KeptPicture {
  std::vector<uint32_t> pixels;
  DrawState state;
};
KeptPicture kept;

}  // namespace

void KitKeepPicture() {
  kept.pixels.assign(std::begin(targetPixels), std::end(targetPixels));
  kept.state = drawState;
}

void KitPutBackPicture() {
  if (kept.pixels.size() != std::size(targetPixels)) return;  // nothing kept
  std::copy(kept.pixels.begin(), kept.pixels.end(), std::begin(targetPixels));
  drawState = kept.state;
}

uint32_t KitPixel(int x, int y) {
  if (x < 0 || y < 0 || x >= TargetW || y >= TargetH) return 0;
  return targetPixels[y * TargetW + x];
}

unsigned MakeColor(int r, int g, int b) {
  return static_cast<unsigned>(Clamp255(r)) << 16 | static_cast<unsigned>(Clamp255(g)) << 8 |
         static_cast<unsigned>(Clamp255(b));
}

int SetDrawTarget(int target) { return target == BackBuffer ? 0 : -1; }

int ClearTarget() {
  std::fill(std::begin(targetPixels), std::end(targetPixels), 0u);
  return 0;
}

int SetBlend(int mode, int param) {
  if (mode < BlendNone || mode > BlendSubtract) return -1;
  drawState.mode = mode;
  drawState.param = Clamp255(param);
  return 0;
}

int SetTint(int r, int g, int b) {
  drawState.tint[0] = static_cast<uint8_t>(Clamp255(r));
  drawState.tint[1] = static_cast<uint8_t>(Clamp255(g));
  drawState.tint[2] = static_cast<uint8_t>(Clamp255(b));
  return 0;
}

int SetClip(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  ClipRect& c = drawState.clip;
  c.x1 = std::clamp(x1, 0, TargetW);
  c.x2 = std::clamp(x2, 0, TargetW);
  c.y1 = std::clamp(y1, 0, TargetH);
  c.y2 = std::clamp(y2, 0, TargetH);
  return 0;
}

int DrawRect(int x1, int y1, int x2, int y2, unsigned colour, int filled) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 == x2 || y1 == y2) return 0;
  if (filled) {
    PaintClipped(SourceSolid, colour, x1, y1, x2 - x1, y2 - y1, nullptr, 0);
    return 0;
  }
  // Each edge pixel once, so a blended outline has even corners.
  PaintClipped(SourceSolid, colour, x1, y1, x2 - x1, 1, nullptr, 0);
  if (y2 - y1 > 1) PaintClipped(SourceSolid, colour, x1, y2 - 1, x2 - x1, 1, nullptr, 0);
  if (y2 - y1 > 2) {
    PaintClipped(SourceSolid, colour, x1, y1 + 1, 1, y2 - y1 - 2, nullptr, 0);
    if (x2 - x1 > 1) PaintClipped(SourceSolid, colour, x2 - 1, y1 + 1, 1, y2 - y1 - 2, nullptr, 0);
  }
  return 0;
}

int DrawSegment(int x1, int y1, int x2, int y2, unsigned colour, int thickness) {
  const SpanFiller fill(colour);
  if (!fill.painter) return 0;
  if (thickness <= 1)
    ThinSegment(x1, y1, x2, y2, fill);
  else
    ThickSegment(x1, y1, x2, y2, thickness, fill);
  return 0;
}

int DrawDisc(int x, int y, int radius, unsigned colour, int filled, int thickness) {
  if (radius < 0) return 0;
  const SpanFiller fill(colour);
  if (!fill.painter) return 0;
  // A pixel belongs to the disc when its centre is within radius + 1/2 of the centre
  // pixel's: dx^2 + dy^2 <= r^2 + r. An outline keeps the ring of the given thickness.
  const int inner = filled ? -1 : radius - std::max(thickness, 1);
  const long outer2 = long(radius) * radius + radius;
  const long inner2 = inner < 0 ? -1 : long(inner) * inner + inner;
  auto halfWidth = [](long r2, int dy) {
    const long left = r2 - long(dy) * dy;
    if (left < 0) return -1;
    long w = static_cast<long>(std::sqrt(static_cast<double>(left)));
    while (w * w > left) --w;
    while ((w + 1) * (w + 1) <= left) ++w;
    return static_cast<int>(w);
  };
  const int firstRow = std::max(-radius, drawState.clip.y1 - y), lastRow = std::min(radius, drawState.clip.y2 - 1 - y);
  for (int dy = firstRow; dy <= lastRow; ++dy) {
    const int out = halfWidth(outer2, dy);
    if (out < 0) continue;
    const int in = inner2 < 0 ? -1 : halfWidth(inner2, dy);
    if (in < 0) {
      fill(x - out, x + out + 1, y + dy);
    } else {
      fill(x - out, x - in, y + dy);
      fill(x + in + 1, x + out + 1, y + dy);
    }
  }
  return 0;
}

void KitReleaseDrawing() {
  ReleaseImages();
  ReleaseFonts();
  drawState = DrawState{};
}
