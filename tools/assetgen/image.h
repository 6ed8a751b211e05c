// An RGBA picture in memory and the few drawing operations the generator needs.
// Colours are straight (not premultiplied) 8-bit RGBA, as PNG stores them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace assetgen {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct Image {
  int w = 0, h = 0;
  std::vector<Rgba> px;
};

Image MakeImage(int w, int h, Rgba fill = {0, 0, 0, 0});
inline Rgba& At(Image& im, int x, int y) { return im.px[size_t(y) * im.w + x]; }
inline const Rgba& At(const Image& im, int x, int y) { return im.px[size_t(y) * im.w + x]; }

Rgba Mix(Rgba a, Rgba b, float t);  // a to b by t in 0..1, alpha included
Rgba Shade(Rgba c, float f);        // f < 1 darker, f > 1 lighter (towards white)
Rgba WithAlpha(Rgba c, int a);

// "Source over" blending of one pixel; coverage scales the source alpha.
void Blend(Image& im, int x, int y, Rgba c, float coverage = 1.0f);
// Plain write, no blending (clipped).
void Put(Image& im, int x, int y, Rgba c);

void FillRect(Image& im, int x1, int y1, int x2, int y2, Rgba c);  // right/bottom exclusive
void FillRoundRect(Image& im, float x1, float y1, float x2, float y2, float radius, Rgba c);
void FillDisc(Image& im, float cx, float cy, float r, Rgba c);   // anti-aliased edge
void FillEllipse(Image& im, float cx, float cy, float rx, float ry, Rgba c);
void Ring(Image& im, float cx, float cy, float r, float width, Rgba c);
void Line(Image& im, float x1, float y1, float x2, float y2, float width, Rgba c);
// A soft round glow: alpha falls off as (1 - d/r)^power.
void Glow(Image& im, float cx, float cy, float r, Rgba c, float power = 2.0f);

// Draws src with its alpha over dst at (x, y).
void Blit(Image& dst, const Image& src, int x, int y);
// Copies src into dst at (x, y), alpha included (no blending).
void Copy(Image& dst, const Image& src, int x, int y);
// The part of src at (x, y, w, h).
Image Crop(const Image& src, int x, int y, int w, int h);
// Area-averaged resize (alpha-weighted), for shrinking text and the review sheet.
Image Resize(const Image& src, int w, int h);
Image ScaleNearest(const Image& src, int factor);

// A silhouette of src grown by radius pixels (round brush), in colour c: an outline
// when src is drawn over it.
Image Outline(const Image& src, float radius, Rgba c);
// Shifts a copy of the silhouette, for a drop shadow.
Image Silhouette(const Image& src, Rgba c);
// src drawn over its own outline (and optional shadow), grown so nothing is cut.
Image WithOutline(const Image& src, float radius, Rgba c, int shadowDx = 0, int shadowDy = 0,
                  Rgba shadow = {0, 0, 0, 0});
// Smallest box holding every pixel with alpha, as a cropped copy.
Image Trim(const Image& src);

// A fixed, seedable generator so every run draws the same pictures and sounds.
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return uint32_t(s >> 11);
  }
  float Uniform() { return float(Next() & 0xFFFFFF) / float(0x1000000); }  // 0..1
  float Range(float a, float b) { return a + (b - a) * Uniform(); }
};

}  // namespace assetgen
