/*
 * Makes sound one sample at a time and measures or scales finished clips. Oscillators return the
 * value at their current phase and then advance it, and filters carry their last output, so each
 * voice needs its own objects, run once per sample in order. Envelopes keep no state and depend on
 * the time alone.
 */
#include "tools/assetgen/synth.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

float Decay(float t, float tau) { return std::exp(-t / tau); }

float NoteHz(float midi) { return 440.0f * std::pow(2.0f, (midi - 69.0f) / 12.0f); }

// Smooths a jump over one sample on either side of the phase wrap; `dt` is the phase step per
// sample. At phase 0 it returns -1, which brings Saw's -1 up to 0, the middle of its jump.
static float Blep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return float(t + t - t * t - 1.0);
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return float(t * t + t + t + 1.0);
  }
  return 0.0f;
}

float Osc::Sine(float hz) {
  float v = std::sin(float(2.0 * Pi * phase));
  phase = std::fmod(phase + hz / SampleRate, 1.0);
  return v;
}

float Osc::Triangle(float hz) {
  float v = float(phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase);
  phase = std::fmod(phase + hz / SampleRate, 1.0);
  return v;
}

float Osc::Saw(float hz) {
  double dt = hz / SampleRate;
  float v = float(2.0 * phase - 1.0) - Blep(phase, dt);
  phase = std::fmod(phase + dt, 1.0);
  return v;
}

float Osc::Pulse(float hz, float width) {
  double dt = hz / SampleRate;
  float v = phase < width ? 1.0f : -1.0f;
  v += Blep(phase, dt);
  // The falling edge is at `width`; shifting the phase puts that edge at 0, where Blep expects it.
  v -= Blep(std::fmod(phase + 1.0 - width, 1.0), dt);
  phase = std::fmod(phase + dt, 1.0);
  return v;
}

float Adsr(float t, float gate, float a, float d, float s, float r) {
  auto held = [&](float u) {
    if (u < a) return u / a;
    if (u < a + d) return 1.0f - (1.0f - s) * (u - a) / d;
    return s;
  };
  if (t < 0) return 0;
  if (t < gate) return held(t);
  // Release starts from the level reached, so a key let go halfway through the attack fades from
  // 0.5 without a click.
  float level = held(gate), u = t - gate;
  return u < r ? level * (1.0f - u / r) : 0.0f;
}

float LowPass::Run(float x, float hz) {
  if (hz != lastHz) k = 1.0f - std::exp(-2.0f * Pi * hz / SampleRate), lastHz = hz;
  y += k * (x - y);
  return y;
}

float HighPass::Run(float x, float hz) {
  if (hz != lastHz) {
    float rc = 1.0f / (2.0f * Pi * hz), dt = 1.0f / SampleRate;
    k = rc / (rc + dt), lastHz = hz;
  }
  y = k * (y + x - lastX);
  lastX = x;
  return y;
}

void Svf::Run(float x, float hz, float q) {
  // The cap keeps `f` at 1 or below, since 2 sin(Pi / 6) is 1; higher values could make the filter
  // unstable.
  if (hz != lastHz) f = 2.0f * std::sin(Pi * std::min(hz, SampleRate / 6.0f) / SampleRate), lastHz = hz;
  low += f * band;
  float high = x - low - band / q;
  band += f * high;
}

float Peak(const Clip& c) {
  float p = 0;
  for (float v : c.samples) p = std::max(p, std::fabs(v));
  return p;
}

float Rms(const Clip& c) {
  double sum = 0;
  for (float v : c.samples) sum += double(v) * v;
  return c.samples.empty() ? 0.0f : float(std::sqrt(sum / c.samples.size()));
}

void Normalise(Clip& c, float peakDb) {
  float p = Peak(c);
  // A silent or empty clip stays as it is; the gain would divide by zero.
  if (p <= 0) return;
  float g = std::pow(10.0f, peakDb / 20.0f) / p;
  for (float& v : c.samples) v *= g;
}

}  // namespace assetgen
