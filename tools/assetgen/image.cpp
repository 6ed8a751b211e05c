/*
 * Draws in software on RGBA pixels held row by row in a vector. The anti-aliased shapes work out a
 * signed distance from each pixel centre to their edge, turn it into coverage and hand that to
 * Blend, which does the clipping and the alpha arithmetic. Put and Copy overwrite instead, so they
 * can also write transparency. The operations that return an Image leave their source untouched
 * and build a new one, and WithOutline chains several of them.
 */
#include "tools/assetgen/image.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

Image MakeImage(int w, int h, Rgba fill) {
  Image im;
  im.w = w;
  im.h = h;
  im.px.assign(size_t(w) * h, fill);
  return im;
}

// Rounds before clamping, so 254.6 becomes 255 and -3 becomes 0. The limits are long because
// lround returns long and clamp needs a single type.
static uint8_t ToByte(float v) { return uint8_t(std::clamp(std::lround(v), 0l, 255l)); }

Rgba Mix(Rgba a, Rgba b, float t) {
  return {ToByte(a.r + (b.r - a.r) * t), ToByte(a.g + (b.g - a.g) * t), ToByte(a.b + (b.b - a.b) * t),
          ToByte(a.a + (b.a - a.a) * t)};
}

// Above 1 the excess is the share of white: 1.4 takes a channel of 100 to 100 + 155 * 0.4 = 162,
// and 2 or more gives white. The white target carries c's alpha, so opacity is kept.
Rgba Shade(Rgba c, float f) {
  if (f <= 1.0f) return {ToByte(c.r * f), ToByte(c.g * f), ToByte(c.b * f), c.a};
  return Mix(c, Rgba{255, 255, 255, c.a}, std::min(f - 1.0f, 1.0f));
}

Rgba WithAlpha(Rgba c, int a) {
  c.a = uint8_t(std::clamp(a, 0, 255));
  return c;
}

void Put(Image& im, int x, int y, Rgba c) {
  if (x >= 0 && y >= 0 && x < im.w && y < im.h) At(im, x, y) = c;
}

void Blend(Image& im, int x, int y, Rgba c, float coverage) {
  if (x < 0 || y < 0 || x >= im.w || y >= im.h) return;
  float sa = c.a / 255.0f * std::clamp(coverage, 0.0f, 1.0f);
  // Leaving here also keeps oa above zero for the division below. With sa and da both 0.5, oa is
  // 0.75 and the source supplies two thirds of the colour.
  if (sa <= 0.0f) return;
  Rgba& d = At(im, x, y);
  float da = d.a / 255.0f;
  float oa = sa + da * (1.0f - sa);
  auto ch = [&](uint8_t s, uint8_t dd) { return ToByte((s * sa + dd * da * (1.0f - sa)) / oa); };
  d = {ch(c.r, d.r), ch(c.g, d.g), ch(c.b, d.b), ToByte(oa * 255.0f)};
}

void FillRect(Image& im, int x1, int y1, int x2, int y2, Rgba c) {
  for (int y = std::max(y1, 0); y < std::min(y2, im.h); ++y)
    for (int x = std::max(x1, 0); x < std::min(x2, im.w); ++x) Blend(im, x, y, c);
}

// Coverage of a pixel by a shape given its signed distance (negative inside).
static float Cover(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

void FillRoundRect(Image& im, float x1, float y1, float x2, float y2, float radius, Rgba c) {
  float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, hx = (x2 - x1) / 2, hy = (y2 - y1) / 2;
  radius = std::min({radius, hx, hy});
  for (int y = std::max(int(y1) - 1, 0); y < std::min(int(y2) + 2, im.h); ++y)
    for (int x = std::max(int(x1) - 1, 0); x < std::min(int(x2) + 2, im.w); ++x) {
      // Symmetry folds the four corners into one. qx and qy are measured from the centre of the
      // corner's circle: where both are positive the distance is round, elsewhere the nearest
      // straight side decides it.
      float qx = std::fabs(x + 0.5f - cx) - (hx - radius), qy = std::fabs(y + 0.5f - cy) - (hy - radius);
      float out = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
      float d = out + std::min(std::max(qx, qy), 0.0f) - radius;
      Blend(im, x, y, c, Cover(d));
    }
}

void FillEllipse(Image& im, float cx, float cy, float rx, float ry, Rgba c) {
  for (int y = std::max(int(cy - ry) - 1, 0); y < std::min(int(cy + ry) + 2, im.h); ++y)
    for (int x = std::max(int(cx - rx) - 1, 0); x < std::min(int(cx + rx) + 2, im.w); ++x) {
      float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
      float k = std::sqrt(dx * dx + dy * dy);
      // k is 1 on the edge. Scaling by the smaller radius turns it into pixels, exactly for a
      // circle and roughly for a long ellipse. Both radii must be above zero.
      Blend(im, x, y, c, Cover((k - 1.0f) * std::min(rx, ry)));
    }
}

void FillDisc(Image& im, float cx, float cy, float r, Rgba c) { FillEllipse(im, cx, cy, r, r, c); }

void Ring(Image& im, float cx, float cy, float r, float width, Rgba c) {
  float outer = r + width / 2;
  for (int y = std::max(int(cy - outer) - 1, 0); y < std::min(int(cy + outer) + 2, im.h); ++y)
    for (int x = std::max(int(cx - outer) - 1, 0); x < std::min(int(cx + outer) + 2, im.w); ++x) {
      // r is the middle of the stroke: radius 100 and width 6 paint from 97 to 103.
      float d = std::fabs(std::hypot(x + 0.5f - cx, y + 0.5f - cy) - r) - width / 2;
      Blend(im, x, y, c, Cover(d));
    }
}

void Line(Image& im, float x1, float y1, float x2, float y2, float width, Rgba c) {
  // The floor on len2 avoids dividing by zero when both ends coincide; the line then comes out as
  // a dot.
  float hw = width / 2, dx = x2 - x1, dy = y2 - y1, len2 = std::max(dx * dx + dy * dy, 1e-6f);
  int bx1 = int(std::min(x1, x2) - hw) - 1, bx2 = int(std::max(x1, x2) + hw) + 2;
  int by1 = int(std::min(y1, y2) - hw) - 1, by2 = int(std::max(y1, y2) + hw) + 2;
  for (int y = std::max(by1, 0); y < std::min(by2, im.h); ++y)
    for (int x = std::max(bx1, 0); x < std::min(bx2, im.w); ++x) {
      float px = x + 0.5f - x1, py = y + 0.5f - y1;
      float t = std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f);
      float d = std::hypot(px - t * dx, py - t * dy) - hw;
      Blend(im, x, y, c, Cover(d));
    }
}

void Glow(Image& im, float cx, float cy, float r, Rgba c, float power) {
  for (int y = std::max(int(cy - r), 0); y < std::min(int(cy + r) + 1, im.h); ++y)
    for (int x = std::max(int(cx - r), 0); x < std::min(int(cx + r) + 1, im.w); ++x) {
      float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / r;
      // From r outwards nothing is drawn; there the base would turn negative, and pow with a
      // fractional power would give NaN.
      if (d < 1.0f) Blend(im, x, y, c, std::pow(1.0f - d, power));
    }
}

void Blit(Image& dst, const Image& src, int x, int y) {
  for (int j = 0; j < src.h; ++j)
    for (int i = 0; i < src.w; ++i) Blend(dst, x + i, y + j, At(src, i, j));
}

void Copy(Image& dst, const Image& src, int x, int y) {
  for (int j = 0; j < src.h; ++j)
    for (int i = 0; i < src.w; ++i) Put(dst, x + i, y + j, At(src, i, j));
}

// Parts of the box outside src stay transparent, and the result is still w by h.
Image Crop(const Image& src, int x, int y, int w, int h) {
  Image out = MakeImage(w, h);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      if (x + i >= 0 && y + j >= 0 && x + i < src.w && y + j < src.h) At(out, i, j) = At(src, x + i, y + j);
  return out;
}

Image Resize(const Image& src, int w, int h) {
  Image out = MakeImage(w, h);
  float sx = float(src.w) / w, sy = float(src.h) / h;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      // The source box under this output pixel. Going from 3 columns to 2, sx is 1.5, so output 0
      // takes all of column 0 and half of column 1.
      float x0 = i * sx, x1 = (i + 1) * sx, y0 = j * sy, y1 = (j + 1) * sy;
      double r = 0, g = 0, b = 0, a = 0, area = 0;
      for (int y = int(y0); y < std::min(int(std::ceil(y1)), src.h); ++y)
        for (int x = int(x0); x < std::min(int(std::ceil(x1)), src.w); ++x) {
          double wx = std::min<double>(x + 1, x1) - std::max<double>(x, x0);
          double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
          double wgt = wx * wy;
          const Rgba& p = At(src, x, y);
          // Weighting colour by alpha keeps the hidden colour of transparent pixels from bleeding
          // into the edges. Alpha itself is averaged over the plain area.
          double pa = p.a * wgt;
          r += p.r * pa, g += p.g * pa, b += p.b * pa, a += pa, area += wgt;
        }
      if (a > 0)
        At(out, i, j) = {ToByte(float(r / a)), ToByte(float(g / a)), ToByte(float(b / a)), ToByte(float(a / area))};
    }
  return out;
}

Image ScaleNearest(const Image& src, int factor) {
  Image out = MakeImage(src.w * factor, src.h * factor);
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) At(out, x, y) = At(src, x / factor, y / factor);
  return out;
}

// The result has src's size, so growth past the border is lost unless the caller adds a margin
// first, as WithOutline does.
Image Outline(const Image& src, float radius, Rgba c) {
  Image out = MakeImage(src.w, src.h);
  int r = int(std::ceil(radius));
  // Alpha of the grown shape: the strongest neighbour within the brush, softened at its rim.
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < src.w; ++x) {
      float best = 0;
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
          int sx = x + dx, sy = y + dy;
          if (sx < 0 || sy < 0 || sx >= src.w || sy >= src.h) continue;
          float a = At(src, sx, sy).a / 255.0f;
          if (a <= best) continue;
          // With radius 2, a neighbour 1 away counts fully, one 2 away counts half and one at (2,
          // 2) not at all.
          float edge = std::clamp(radius + 0.5f - std::hypot(float(dx), float(dy)), 0.0f, 1.0f);
          best = std::max(best, a * edge);
        }
      At(out, x, y) = WithAlpha(c, int(std::lround(best * c.a)));
    }
  return out;
}

Image Silhouette(const Image& src, Rgba c) {
  Image out = MakeImage(src.w, src.h);
  for (size_t i = 0; i < src.px.size(); ++i) out.px[i] = WithAlpha(c, src.px[i].a * c.a / 255);
  return out;
}

Image WithOutline(const Image& src, float radius, Rgba c, int shadowDx, int shadowDy, Rgba shadow) {
  // Radius 4.5 gives a margin of 6 on each side; a shadow at (5, 6) adds 5 columns and 6 rows
  // more.
  int pad = int(std::ceil(radius)) + 1;
  int sx = std::max(shadowDx, 0), sy = std::max(shadowDy, 0);
  Image grown = MakeImage(src.w + 2 * pad + sx, src.h + 2 * pad + sy);
  Copy(grown, src, pad, pad);
  Image ring = Outline(grown, radius, c);
  Image out = MakeImage(grown.w, grown.h);
  if (shadow.a > 0) {
    // Made from the ring, not from src, so the shadow has the outlined shape. It is drawn first to
    // lie under both.
    Image sh = Silhouette(ring, shadow);
    Blit(out, sh, shadowDx, shadowDy);
  }
  Blit(out, ring, 0, 0);
  Blit(out, grown, 0, 0);
  return out;
}

Image Trim(const Image& src) {
  int x1 = src.w, y1 = src.h, x2 = -1, y2 = -1;
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < src.w; ++x)
      if (At(src, x, y).a > 0) x1 = std::min(x1, x), x2 = std::max(x2, x), y1 = std::min(y1, y), y2 = std::max(y2, y);
  // x2 is still -1 when no pixel has alpha. One transparent pixel is returned so that later
  // scaling has a size to divide by.
  if (x2 < 0) return MakeImage(1, 1);
  return Crop(src, x1, y1, x2 - x1 + 1, y2 - y1 + 1);
}

}  // namespace assetgen
