// The converging effect around each leader while it claims cells: the game plays it
// from frame 199 down to frame 20, so particles and rings close in as the number falls.
#include <algorithm>
#include <cmath>

#include "tools/assetgen/pictures.h"

namespace {

constexpr int Size = 256, Frames = 200, Columns = 10;
constexpr float Centre = Size / 2.0f, Pi = 3.14159265f;

struct Particle {
  float angle, radius, arrive, twist, size;
  Rgba colour;
};

const std::vector<Particle>& Particles() {
  static const std::vector<Particle> list = [] {
    std::vector<Particle> ps;
    Rng rng(42);
    for (int i = 0; i < 56; ++i) {
      Rgba c = i % 5 == 4 ? Rgba{255, 255, 255} : Mix(SeatShades[i % 5], {255, 255, 255}, 0.35f);
      ps.push_back({rng.Range(0, 2 * Pi), rng.Range(80, 124), rng.Range(0.35f, 1.0f), rng.Range(1.2f, 2.4f),
                    rng.Range(3.0f, 5.0f), c});
    }
    return ps;
  }();
  return list;
}

void Spark(Image& im, float x, float y, float size, Rgba c, float alpha) {
  Glow(im, x, y, size * 2.6f, WithAlpha(c, int(120 * alpha)), 1.6f);
  FillDisc(im, x, y, size, WithAlpha(c, int(255 * alpha)));
  FillDisc(im, x, y, size * 0.45f, WithAlpha({255, 255, 255}, int(255 * alpha)));
}

}  // namespace

Image MakeConvergeFrame(int frame) {
  Image im = MakeImage(Size, Size);
  // p runs 0 (frame 199, the start) to 1 (frame 20, the last one shown).
  float p = (199.0f - frame) / 179.0f;
  if (p > 1.0f) {
    // Frames below 20 are never shown in play; they finish the gathering as a fading flash.
    float q = (p - 1.0f) / (19.0f / 179.0f);
    Glow(im, Centre, Centre, 40 + 60 * q, WithAlpha({255, 255, 230}, int(230 * (1 - q))), 1.4f);
    Ring(im, Centre, Centre, 20 + 90 * q, 6, WithAlpha({255, 255, 255}, int(200 * (1 - q))));
    return im;
  }
  float fadeIn = std::min(1.0f, p / 0.06f);
  // Rings sweep inward again and again, brighter as they close.
  for (int i = 0; i < 3; ++i) {
    float t = std::fmod(p * 3.0f + i / 3.0f, 1.0f);
    float r = 118.0f * (1.0f - t);
    if (r < 4) continue;
    float a = fadeIn * std::min(1.0f, t * 4.0f) * (0.35f + 0.65f * t);
    Ring(im, Centre, Centre, r, 5.0f + 3.0f * t, WithAlpha({150, 220, 255}, int(150 * a)));
    Ring(im, Centre, Centre, r, 2.5f, WithAlpha({255, 255, 255}, int(230 * a)));
  }
  // The core swells as the particles arrive.
  Glow(im, Centre, Centre, 28 + 36 * p, WithAlpha({255, 250, 220}, int(90 + 140 * p)), 1.8f);
  FillDisc(im, Centre, Centre, 4 + 8 * p, WithAlpha({255, 255, 255}, int(160 + 95 * p)));
  for (const Particle& s : Particles()) {
    if (p >= s.arrive) continue;
    float k = 1.0f - p / s.arrive;  // 1 far out, 0 at the centre
    float r = s.radius * std::pow(k, 1.4f);
    float a = s.angle + s.twist * (1.0f - k);
    float x = Centre + r * std::cos(a), y = Centre + r * std::sin(a);
    // A short trail behind each particle shows its path.
    float kb = std::min(1.0f, k + 0.08f), rb = s.radius * std::pow(kb, 1.4f), ab = s.angle + s.twist * (1.0f - kb);
    Line(im, x, y, Centre + rb * std::cos(ab), Centre + rb * std::sin(ab), s.size * 0.9f,
         WithAlpha(s.colour, int(110 * fadeIn)));
    Spark(im, x, y, s.size * (0.6f + 0.4f * k), s.colour, fadeIn * std::min(1.0f, k * 6.0f));
  }
  return im;
}

Image MakeConvergeStrip() {
  Image strip = MakeImage(Size * Columns, Size * (Frames / Columns));
  for (int f = 0; f < Frames; ++f) Copy(strip, MakeConvergeFrame(f), (f % Columns) * Size, (f / Columns) * Size);
  return strip;
}
