// Drawing pictures: at a corner, centred and scaled, and stretched onto four corners.
// Scaling samples the nearest source pixel: a destination pixel takes the source pixel
// under its centre.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/compositor.h"
#include "platform/images.h"
#include "platform/kit.h"

namespace {

SourceKind KindOf(const Image& image, int transparent) {
  if (!transparent) return SourceOpaque;
  return image.alpha ? SourceAlpha : SourceKeyed;
}

// The destination pixels [first, last) whose centres fall inside [from, from + size),
// and for each the source index (0..n-1) under its centre, clipped to [lo, hi).
struct Samples {
  int first = 0, last = 0;
  int index[TargetW > TargetH ? TargetW : TargetH];
};

void Sample(double from, double size, int n, int lo, int hi, Samples& s) {
  s.first = static_cast<int>(std::clamp(std::ceil(from - 0.5), double(lo), double(hi)));
  s.last = static_cast<int>(std::clamp(std::ceil(from + size - 0.5), double(lo), double(hi)));
  const double step = n / size;
  for (int i = s.first; i < s.last; ++i)
    s.index[i - s.first] = std::clamp(static_cast<int>(std::floor((i + 0.5 - from) * step)), 0, n - 1);
}

// The picture stretched onto the box [left, left + w) x [top, top + h), edges in pixel
// coordinates (pixel i spans i to i + 1).
void DrawStretched(const Image& image, int transparent, double left, double top, double w, double h) {
  if (!(w > 0) || !(h > 0)) return;
  const SourceKind kind = KindOf(image, transparent);
  const ClipRect& c = drawState.clip;
  Paint paint;
  const BlockPainter painter = PickPainter(kind, White, paint);
  if (!painter) return;
  Samples cols, rows;
  Sample(left, w, image.w, c.x1, c.x2, cols);
  Sample(top, h, image.h, c.y1, c.y2, rows);
  const int n = cols.last - cols.first;
  if (n <= 0 || rows.last <= rows.first) return;
  // Rows are gathered into one block and painted with one call: small sprites are
  // drawn by the hundred, and a call per row would cost more than their pixels.
  static uint32_t block[16384];
  const int rowsPerBlock = std::max(1, static_cast<int>(std::size(block)) / n);
  int blockTop = rows.first, filled = 0;
  for (int y = rows.first; y < rows.last; ++y) {
    const uint32_t* from = &image.pixels[size_t(rows.index[y - rows.first]) * image.w];
    uint32_t* to = block + size_t(filled) * n;
    for (int k = 0; k < n; ++k) to[k] = from[cols.index[k]];
    if (++filled == rowsPerBlock || y + 1 == rows.last) {
      painter(targetPixels + blockTop * TargetW + cols.first, TargetW, block, n, n, filled, paint);
      blockTop = y + 1;
      filled = 0;
    }
  }
}

int DrawCentred(double x, double y, double scale, int image, int transparent) {
  const Image* found = FindImage(image);
  if (!found) return -1;
  if (!(scale > 0) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(scale)) return 0;
  // (x, y) names a pixel; the picture's centre goes on that pixel's centre.
  const double w = found->w * scale, h = found->h * scale;
  const double left = x + 0.5 - w / 2, top = y + 0.5 - h / 2;
  if (scale == 1.0 && std::fabs(left) < 1e6 && std::fabs(top) < 1e6) {  // whole pixels: straight from the picture
    const int ix = static_cast<int>(std::ceil(left - 0.5)), iy = static_cast<int>(std::ceil(top - 0.5));
    PaintClipped(KindOf(*found, transparent), White, ix, iy, found->w, found->h, found->pixels.data(), found->w);
    return 0;
  }
  DrawStretched(*found, transparent, left, top, w, h);
  return 0;
}

struct Point {
  double x, y;
};

double Cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }

// Where p lies in the quadrilateral a b c d (clockwise from the top left) as (u, v) in
// the unit square, inverting p = a + u (b - a) + v (d - a) + u v (a - b + c - d).
// false when p has no such place.
bool InverseBilinear(Point p, Point a, Point b, Point c, Point d, double& u, double& v) {
  const Point e{b.x - a.x, b.y - a.y}, f{d.x - a.x, d.y - a.y};
  const Point g{a.x - b.x + c.x - d.x, a.y - b.y + c.y - d.y}, h{p.x - a.x, p.y - a.y};
  const double k2 = Cross(g, f), k1 = Cross(e, f) + Cross(h, g), k0 = Cross(h, e);
  auto uFor = [&](double vv, double& uu) {
    const double dx = e.x + g.x * vv, dy = e.y + g.y * vv;
    if (std::fabs(dx) >= std::fabs(dy)) {
      if (dx == 0) return false;
      uu = (h.x - f.x * vv) / dx;
    } else {
      uu = (h.y - f.y * vv) / dy;
    }
    return true;
  };
  auto inside = [](double t) { return t >= 0 && t < 1; };
  if (std::fabs(k2) < 1e-9) {
    if (k1 == 0) return false;
    v = -k0 / k1;
    return uFor(v, u) && inside(u) && inside(v);
  }
  const double disc = k1 * k1 - 4 * k0 * k2;
  if (disc < 0) return false;
  const double root = std::sqrt(disc);
  for (double vv : {(-k1 - root) / (2 * k2), (-k1 + root) / (2 * k2)}) {
    double uu;
    if (inside(vv) && uFor(vv, uu) && inside(uu)) {
      u = uu;
      v = vv;
      return true;
    }
  }
  return false;
}

void DrawQuad(const Image& image, int transparent, const Point (&q)[4]) {
  const ClipRect& c = drawState.clip;
  Paint paint;
  const BlockPainter painter = PickPainter(KindOf(image, transparent), White, paint);
  if (!painter) return;
  double minX = q[0].x, maxX = q[0].x, minY = q[0].y, maxY = q[0].y;
  for (const Point& p : q) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  const int x1 = std::max(c.x1, static_cast<int>(std::floor(minX))),
            x2 = std::min(c.x2, static_cast<int>(std::ceil(maxX)));
  const int y1 = std::max(c.y1, static_cast<int>(std::floor(minY))),
            y2 = std::min(c.y2, static_cast<int>(std::ceil(maxY)));
  uint32_t row[TargetW];
  for (int y = y1; y < y2; ++y) {
    // Runs of covered pixels go to the painter as they end.
    int runStart = -1;
    for (int x = x1; x <= x2; ++x) {
      double u, v;
      const bool covered = x < x2 && InverseBilinear({x + 0.5, y + 0.5}, q[0], q[1], q[2], q[3], u, v);
      if (covered) {
        if (runStart < 0) runStart = x;
        const int sx = std::min(static_cast<int>(u * image.w), image.w - 1);
        const int sy = std::min(static_cast<int>(v * image.h), image.h - 1);
        row[x - runStart] = image.pixels[size_t(sy) * image.w + sx];
      } else if (runStart >= 0) {
        PaintRow(painter, paint, runStart, x, y, row);
        runStart = -1;
      }
    }
  }
}

}  // namespace

int DrawImage(int x, int y, int image, int transparent) {
  const Image* found = FindImage(image);
  if (!found) return -1;
  PaintClipped(KindOf(*found, transparent), White, x, y, found->w, found->h, found->pixels.data(), found->w);
  return 0;
}

int DrawImageCentred(int x, int y, double scale, double, int image, int transparent, int) {
  return DrawCentred(x, y, scale, image, transparent);
}

int DrawImageCentredF(float x, float y, double scale, double, int image, int transparent, int) {
  return DrawCentred(x, y, scale, image, transparent);
}

int DrawImageQuad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int image, int transparent) {
  const Image* found = FindImage(image);
  if (!found) return -1;
  // An upright rectangle is a plain stretch.
  if (x1 == x4 && x2 == x3 && y1 == y2 && y3 == y4 && x1 < x2 && y1 < y4) {
    DrawStretched(*found, transparent, x1, y1, x2 - x1, y4 - y1);
    return 0;
  }
  const Point q[4] = {
      {double(x1), double(y1)}, {double(x2), double(y2)}, {double(x3), double(y3)}, {double(x4), double(y4)}};
  DrawQuad(*found, transparent, q);
  return 0;
}
