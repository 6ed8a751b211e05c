// The sound effects, synthesised.
#include <algorithm>
#include <cmath>

#include "tools/assetgen/image.h"
#include "tools/assetgen/sounds.h"
#include "tools/assetgen/synth.h"

namespace assetgen {

namespace {

// Adds fn(t) for t in [at, at + seconds) onto the clip, growing it as needed.
template <class Fn>
void Add(Clip& c, float at, float seconds, Fn fn) {
  size_t start = size_t(at * SampleRate), n = size_t(seconds * SampleRate);
  if (c.samples.size() < start + n) c.samples.resize(start + n, 0.0f);
  for (size_t i = 0; i < n; ++i) c.samples[start + i] += fn(float(i) / SampleRate);
}

// A short chip-style blip: a square softened by a low-pass, quick decay.
void Blip(Clip& c, float at, float hz, float seconds, float level, float width = 0.5f) {
  Osc osc;
  LowPass lp;
  Add(c, at, seconds, [=](float t) mutable {
    float env = std::min(1.0f, t * 600) * Adsr(t, seconds - 0.03f, 0.002f, 0.04f, 0.6f, 0.03f);
    return level * env * lp.Run(osc.Pulse(hz, width), 4500);
  });
}

// A struck bell or glass tone with a few inharmonic partials.
void Chime(Clip& c, float at, float hz, float seconds, float level, float tau) {
  Osc o1, o2, o3;
  Add(c, at, seconds, [=](float t) mutable {
    float env = std::min(1.0f, t * 1500) * Decay(t, tau) * std::min(1.0f, (seconds - t) * 200);
    return level * env * (o1.Sine(hz) + 0.4f * o2.Sine(hz * 2.0f) * Decay(t, tau * 0.5f) + 0.25f * o3.Sine(hz * 3.01f) * Decay(t, tau * 0.25f));
  });
}

void Brass(Clip& c, float at, float hz, float seconds, float level) {
  Osc o1, o2;
  Svf f;
  Add(c, at, seconds, [=](float t) mutable {
    float env = Adsr(t, seconds - 0.12f, 0.02f, 0.15f, 0.75f, 0.11f);
    float vib = t > 0.25f ? 0.004f * std::sin(2 * Pi * 5.2f * t) : 0.0f;
    f.Run(o1.Saw(hz * (1 + vib)) + 0.6f * o2.Saw(hz * 1.005f), 600 + 4200 * env, 1.1f);
    return level * env * f.low;
  });
}

}  // namespace

Clip CancelEffect() {
  Clip c;
  Blip(c, 0.0f, 784, 0.08f, 0.5f, 0.25f);
  Blip(c, 0.075f, 523, 0.15f, 0.5f, 0.25f);
  return c;
}

Clip CursorEffect() {
  // Very short, so sixty a second still sound like a counter ticking, not a buzz.
  Clip c;
  Osc o1, o2;
  Add(c, 0.0f, 0.028f, [=](float t) mutable {
    float env = std::min(1.0f, t * 4000) * Decay(t, 0.0045f);
    return env * (0.7f * o1.Sine(2350) + 0.3f * o2.Triangle(1175));
  });
  return c;
}

Clip DecideEffect() {
  Clip c;
  Blip(c, 0.0f, 1047, 0.07f, 0.35f);
  Chime(c, 0.0f, 1047, 0.1f, 0.25f, 0.08f);
  Blip(c, 0.065f, 1568, 0.22f, 0.35f);
  Chime(c, 0.065f, 2093, 0.35f, 0.3f, 0.12f);
  return c;
}

Clip CrystalEffect() {
  // A shower of glassy pings, rising then settling, over a soft shimmer.
  Clip c;
  Rng rng(5);
  const float scale[] = {2093, 2349, 2637, 3136, 3520, 4186, 4699, 5274};
  for (int i = 0; i < 18; ++i) {
    float at = i * 0.045f + rng.Range(0, 0.02f);
    int idx = std::min(7, int(i < 9 ? i * 0.9f : (17 - i) * 0.8f) + int(rng.Range(0, 2)));
    Chime(c, at, scale[idx], 0.6f, 0.22f * (1.0f - i / 30.0f), 0.18f);
  }
  Noise noise(9);
  Svf f;
  Add(c, 0.0f, 1.3f, [=](float t) mutable {
    f.Run(noise.Next(), 6500 + 2000 * std::sin(t * 9), 6.0f);
    return 0.05f * f.band * std::sin(Pi * t / 1.3f);
  });
  return c;
}

Clip SignalEffect() {
  // Three beeps for 3, 2, 1 one second apart, then the high tone as play begins.
  Clip c;
  for (int k = 0; k < 3; ++k) Blip(c, float(k), 880, 0.16f, 0.45f);
  Blip(c, 3.0f, 1760, 0.7f, 0.45f);
  Chime(c, 3.0f, 1760, 0.7f, 0.2f, 0.25f);
  return c;
}

Clip AlarmEffect() {
  // The timer turns to 0:05 ten frames after the alarm starts; a double beep marks
  // each of the last five seconds, rising in pitch.
  Clip c;
  for (int k = 0; k < 5; ++k) {
    float at = 10.0f / 60.0f + k, hz = 988.0f * std::pow(2.0f, k / 12.0f);
    Blip(c, at, hz, 0.09f, 0.45f);
    Blip(c, at + 0.14f, hz, 0.09f, 0.45f);
  }
  return c;
}

Clip WhistleEffect() {
  // Two short blasts and a long one: a pea whistle, its rattle a fast flutter in pitch and level.
  Clip c;
  struct Blast {
    float at, len;
  } blasts[] = {{0.0f, 0.16f}, {0.26f, 0.16f}, {0.52f, 0.95f}};
  uint32_t seed = 3;
  for (const Blast& b : blasts) {
    Osc osc, flutter;
    auto noise = Noise(seed++);
    Svf f;
    float len = b.len;
    Add(c, b.at, len, [=](float t) mutable {
      float rattle = flutter.Sine(42);
      float env = std::min(1.0f, t / 0.015f) * std::min(1.0f, (len - t) / 0.05f);
      float tone = osc.Sine(2900 + 60 * rattle);
      f.Run(noise.Next(), 2900, 4.0f);
      return env * (0.6f * tone * (0.75f + 0.25f * rattle) + 0.25f * f.band);
    });
  }
  return c;
}

Clip FanfareEffect() {
  // A triplet pickup, a climb, and a held major chord over a roll and a cymbal.
  Clip c;
  float n[] = {392.0f, 523.3f, 659.3f, 784.0f, 1046.5f};  // G4 C5 E5 G5 C6
  float at = 0;
  for (int i = 0; i < 3; ++i, at += 0.13f) Brass(c, at, n[0], 0.12f, 0.28f);
  Brass(c, at, n[1], 0.45f, 0.3f), Brass(c, at, n[2] / 1.26f, 0.45f, 0.16f);
  at += 0.5f;
  Brass(c, at, n[2], 0.22f, 0.28f);
  Brass(c, at + 0.25f, n[3], 0.22f, 0.28f);
  at += 0.5f;
  for (float hz : {n[4], n[3], n[2], n[1]}) Brass(c, at, hz, 1.9f, hz == n[4] ? 0.26f : 0.15f);
  Noise noise(11);
  HighPass hp;
  Add(c, at, 2.2f, [=](float t) mutable { return 0.25f * hp.Run(noise.Next(), 5000) * Decay(t, 0.6f) * std::min(1.0f, (2.2f - t) * 20); });
  // Timpani roll under the climb.
  for (int i = 0; i < 10; ++i) {
    Osc o;
    Add(c, at - 0.6f + i * 0.06f, 0.25f, [=](float t) mutable { return 0.25f * (0.4f + i * 0.06f) * o.Sine(98 - t * 40) * Decay(t, 0.12f) * std::min(1.0f, (0.25f - t) * 100); });
  }
  return c;
}

Clip EventEffect() {
  // A bright four-note chime that calls attention to the notice.
  Clip c;
  const float notes[] = {784, 1047, 1319, 1568};
  for (int i = 0; i < 4; ++i) Chime(c, i * 0.09f, notes[i], i == 3 ? 0.8f : 0.4f, 0.35f, i == 3 ? 0.22f : 0.12f);
  Blip(c, 0.27f, 1568, 0.18f, 0.12f, 0.25f);
  return c;
}

}  // namespace assetgen
