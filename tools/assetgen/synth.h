// The building blocks of every sound: oscillators, envelopes, filters and noise.
#pragma once
#include <cstdint>

#include "tools/assetgen/audio.h"

namespace assetgen {

constexpr float Pi = 3.14159265358979f;

float NoteHz(float midi);  // 69 = A4 = 440 Hz

// Band-limited where it matters (polyBLEP), so high notes do not alias harshly.
struct Osc {
  double phase = 0;  // 0..1
  float Sine(float hz);
  float Triangle(float hz);
  float Saw(float hz);
  float Pulse(float hz, float width);
};

// Attack, decay, sustain level and release, in seconds; gate is how long the key is held.
float Adsr(float t, float gate, float a, float d, float s, float r);
// Exponential fall from 1 with the given time constant.
float Decay(float t, float tau);

// The filters keep their last coefficient: most callers run them at a steady frequency.
struct LowPass {  // one pole
  float y = 0, lastHz = -1, k = 0;
  float Run(float x, float hz);
};
struct HighPass {
  float lastX = 0, y = 0, lastHz = -1, k = 0;
  float Run(float x, float hz);
};
// State-variable filter; Band() and Low() after Run().
struct Svf {
  float low = 0, band = 0, lastHz = -1, f = 0;
  void Run(float x, float hz, float q);
};

struct Noise {
  uint32_t s;
  explicit Noise(uint32_t seed) : s(seed * 2654435761u + 12345u) {}
  float Next() {
    s = s * 1664525u + 1013904223u;
    return float(int32_t(s)) / 2147483648.0f;
  }
};

}  // namespace assetgen
