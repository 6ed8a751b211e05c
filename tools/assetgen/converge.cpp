// The converging effect around each leader while it claims cells: the game plays it
// from frame 199 down to frame 20, so particles and rings close in as the number falls.
#include <algorithm>
#include <cmath>

#include "shell/asset_table.h"
#include "tools/assetgen/pictures.h"

namespace assetgen {

namespace {

constexpr shell::StripFile Strip = shell::files::ClaimEffect;
constexpr int Size = Strip.frameWidth, Frames = Strip.frames, Columns = Strip.columns;
constexpr float Centre = Size / 2.0f, Pi = 3.14159265f;

struct Particle {
  float angle, radius, phase, twist, size;
  Rgba colour;
};

const std::vector<Particle>& Particles() {
  static const std::vector<Particle> list = [] {
    std::vector<Particle> ps;
    Rng rng(42);
    for (int i = 0; i < 56; ++i) {
      Rgba c = i % 5 == 4 ? Rgba{255, 255, 255} : Mix(SeatShades[i % 5], {255, 255, 255}, 0.35f);
      ps.push_back({rng.Range(0, 2 * Pi), rng.Range(90, 122), rng.Uniform(), rng.Range(1.2f, 2.4f),
                    rng.Range(4.5f, 7.0f), c});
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
    Glow(im, Centre, Centre, 40 + 60 * q, WithAlpha({255, 255, 230}, int(230 * (1 - 0.7f * q))), 1.4f);
    Ring(im, Centre, Centre, 20 + 90 * q, 6, WithAlpha({255, 255, 255}, int(200 * (1 - 0.7f * q))));
    return im;
  }
  float fadeIn = std::min(1.0f, 0.45f + p / 0.08f);
  // Rings sweep inward again and again, brighter as they close.
  for (int i = 0; i < 3; ++i) {
    float t = std::fmod(p * 3.0f + i / 3.0f, 1.0f);
    float r = 118.0f * (1.0f - t);
    if (r < 4) continue;
    float a = fadeIn * std::min(1.0f, t * 4.0f) * (0.35f + 0.65f * t);
    Ring(im, Centre, Centre, r, 9.0f + 4.0f * t, WithAlpha({140, 210, 255}, int(170 * a)));
    Ring(im, Centre, Centre, r, 4.0f, WithAlpha({255, 255, 255}, int(240 * a)));
  }
  // The core swells as the particles arrive.
  Glow(im, Centre, Centre, 28 + 36 * p, WithAlpha({255, 250, 220}, int(90 + 140 * p)), 1.8f);
  FillDisc(im, Centre, Centre, 4 + 8 * p, WithAlpha({255, 255, 255}, int(160 + 95 * p)));
  // Each particle falls inward twice over the effect, so the stream never runs dry.
  for (const Particle& s : Particles()) {
    float u = std::fmod(p * 2.0f + s.phase, 1.0f);
    float k = 1.0f - u;  // 1 far out, 0 at the centre
    float r = s.radius * std::pow(k, 1.3f);
    float a = s.angle + s.twist * u;
    float x = Centre + r * std::cos(a), y = Centre + r * std::sin(a);
    // A short trail behind each particle shows its path.
    float kb = std::min(1.0f, k + 0.1f), rb = s.radius * std::pow(kb, 1.3f), ab = s.angle + s.twist * (1.0f - kb);
    float alpha = fadeIn * std::min({1.0f, k * 5.0f, u * 8.0f + 0.2f});
    Line(im, x, y, Centre + rb * std::cos(ab), Centre + rb * std::sin(ab), s.size, WithAlpha(s.colour, int(140 * alpha)));
    Spark(im, x, y, s.size * (0.6f + 0.4f * k), s.colour, alpha);
  }
  return im;
}

Image MakeConvergeStrip() {
  Image strip = MakeImage(Size * Columns, Size * (Frames / Columns));
  for (int f = 0; f < Frames; ++f) Copy(strip, MakeConvergeFrame(f), (f % Columns) * Size, (f / Columns) * Size);
  return strip;
}

}  // namespace assetgen
