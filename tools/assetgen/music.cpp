/*
 * Turns note text, drum patterns and chord names into notes on a beat grid, then renders them to
 * one stereo clip. AddMelody, AddDrums and Harmonise produce the notes of a part; RenderSong
 * places them in samples and has Voice synthesise them one by one, adding the results into the
 * mix. Voice is told how many frames it may fill, which is how notes are kept from ringing across
 * the loop start or the end.
 */
#include "tools/assetgen/music.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "tools/assetgen/synth.h"

namespace assetgen {

namespace {

// Reads a letter, an optional # or b, and an octave into a MIDI number: G#5 gives 12 * (5 + 1) + 7
// + 1 = 80. The letter must be a capital A to G, since it indexes the table directly.
int ParsePitch(const std::string& s) {
  static const int base[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  int pc = base[s[0] - 'A'];
  size_t i = 1;
  if (s[i] == '#') pc++, i++;
  else if (s[i] == 'b') pc--, i++;
  return 12 * (std::stoi(s.substr(i)) + 1) + pc;
}

// One note of one instrument, as mono samples, at most maxFrames long.
std::vector<float> Voice(Instrument in, float midi, float velocity, float gate, size_t maxFrames, uint32_t seed) {
  float hz = NoteHz(midi);
  // Seconds kept after the gate closes, so the release can sound. Percussion sets the gate to 0,
  // so its length comes from the tail alone and the written note length has no effect.
  float tail = 0.08f;
  switch (in) {
    case Instrument::Pad: tail = 0.3f; break;
    case Instrument::Bell: tail = 1.2f; break;
    case Instrument::Pluck: tail = 0.25f; break;
    case Instrument::Kick: gate = 0, tail = 0.35f; break;
    case Instrument::Snare: gate = 0, tail = 0.25f; break;
    case Instrument::HatClosed: gate = 0, tail = 0.08f; break;
    case Instrument::HatOpen: gate = 0, tail = 0.4f; break;
    case Instrument::Crash: gate = 0, tail = 1.8f; break;
    case Instrument::Tambourine: gate = 0, tail = 0.15f; break;
    default: break;
  }
  size_t n = std::min(maxFrames, size_t((gate + tail) * SampleRate));
  std::vector<float> out(n);
  Osc o1, o2, o3;
  // Different starting phases keep the slightly detuned oscillators from beginning in step.
  o2.phase = 0.33, o3.phase = 0.71;
  Svf f;
  LowPass lp;
  HighPass hp;
  Noise noise(seed);
  for (size_t i = 0; i < n; ++i) {
    float t = float(i) / SampleRate, v = 0;
    switch (in) {
      case Instrument::Lead: {
        // Vibrato waits 0.18 s, then grows over a quarter second to 0.12 semitone either way, so
        // short notes stay steady.
        float vib = t > 0.18f ? 0.12f * std::sin(2 * Pi * 5.5f * t) * std::min(1.0f, (t - 0.18f) * 4) : 0.0f;
        float h = hz * std::pow(2.0f, vib / 12.0f);
        f.Run(0.55f * o1.Pulse(h, 0.3f) + 0.45f * o2.Saw(h * 1.003f), 3200 + 2500 * Decay(t, 0.08f), 0.9f);
        v = f.low * Adsr(t, gate, 0.004f, 0.09f, 0.72f, 0.07f);
        break;
      }
      case Instrument::Brass: {
        float env = Adsr(t, gate, 0.025f, 0.12f, 0.8f, 0.08f);
        f.Run(o1.Saw(hz) + 0.5f * o2.Saw(hz * 1.004f), 700 + 3300 * env, 1.2f);
        v = f.low * env;
        break;
      }
      case Instrument::Bass: {
        float raw = o1.Triangle(hz) + 0.4f * o2.Pulse(hz, 0.5f);
        v = lp.Run(raw, 700 + 1400 * Decay(t, 0.06f)) * Adsr(t, gate, 0.003f, 0.12f, 0.65f, 0.05f);
        break;
      }
      case Instrument::Pad: {
        float raw = o1.Saw(hz * 0.996f) + o2.Saw(hz * 1.004f) + 0.6f * o3.Saw(hz * 0.5f);
        v = 0.45f * lp.Run(raw, 1500) * Adsr(t, gate, 0.05f, 0.3f, 0.7f, 0.28f);
        break;
      }
      case Instrument::Bell: {
        // The t * 800 ramp reaches full level after 1.25 ms, which softens the click of a sudden
        // start; the drums use shorter ramps for the same end.
        float env = Decay(t, 0.32f) * std::min(1.0f, t * 800);
        v = env * (o1.Sine(hz) + 0.45f * o2.Sine(hz * 2.76f) * Decay(t, 0.08f) + 0.2f * o3.Sine(hz * 5.4f) * Decay(t, 0.03f));
        break;
      }
      case Instrument::Pluck: {
        f.Run(o1.Pulse(hz, 0.4f), 400 + 5000 * Decay(t, 0.05f), 1.0f);
        v = f.low * Adsr(t, gate, 0.002f, 0.15f, 0.25f, 0.1f);
        break;
      }
      case Instrument::Kick: {
        float k = 48 + 120 * Decay(t, 0.03f);
        v = o1.Sine(k) * Decay(t, 0.16f) * std::min(1.0f, t * 2000) + 0.3f * noise.Next() * Decay(t, 0.002f);
        break;
      }
      case Instrument::Snare: {
        float body = o1.Sine(185 + 40 * Decay(t, 0.02f)) * Decay(t, 0.05f);
        v = 0.7f * hp.Run(noise.Next(), 1200) * Decay(t, 0.08f) + 0.55f * body;
        v *= std::min(1.0f, t * 3000);
        break;
      }
      case Instrument::HatClosed:
      case Instrument::HatOpen: {
        float tau = in == Instrument::HatClosed ? 0.018f : 0.11f;
        v = hp.Run(noise.Next(), 7000) * Decay(t, tau) * std::min(1.0f, t * 4000);
        break;
      }
      case Instrument::Crash: {
        f.Run(noise.Next(), 6000, 0.7f);
        v = (0.6f * hp.Run(noise.Next(), 4500) + 0.4f * f.band) * Decay(t, 0.45f) * std::min(1.0f, t * 2000);
        break;
      }
      case Instrument::Tambourine: {
        float jingle = 0.6f + 0.4f * std::sin(2 * Pi * 60 * t);
        v = hp.Run(noise.Next(), 8500) * Decay(t, 0.045f) * jingle * std::min(1.0f, t * 3000);
        break;
      }
    }
    out[i] = v * velocity;
  }
  return out;
}

}  // namespace

// A rest moves the beat on without adding a note: "C5:1 r:.5 E5:.5" from beat 0 places notes at 0
// and 1.5 and returns 2, ready for the next phrase.
double AddMelody(Part& part, double beat, const std::string& text, float velocity) {
  std::istringstream in(text);
  std::string tok;
  while (in >> tok) {
    size_t colon = tok.find(':');
    double len = std::stod(tok.substr(colon + 1));
    std::string pitch = tok.substr(0, colon);
    if (pitch != "r") part.notes.push_back({beat, len, float(ParsePitch(pitch)), velocity});
    beat += len;
  }
  return beat;
}

// A step is a quarter beat, so sixteen fill four beats. Characters other than x and o take up
// their step in silence.
void AddDrums(Part& part, double beat, const std::string& pattern, float midi) {
  for (size_t i = 0; i < pattern.size(); ++i)
    if (pattern[i] == 'x' || pattern[i] == 'o')
      part.notes.push_back({beat + i * 0.25, 0.25, midi, pattern[i] == 'x' ? 1.0f : 0.45f});
}

std::vector<int> ChordNotes(const std::string& name, int octave) {
  int root = ParsePitch(name.substr(0, name.size() > 1 && (name[1] == '#' || name[1] == 'b') ? 2 : 1) +
                        std::to_string(octave));
  std::string q = name.substr(name.size() > 1 && (name[1] == '#' || name[1] == 'b') ? 2 : 1);
  bool minor = !q.empty() && q[0] == 'm';
  std::vector<int> notes = {root, root + (minor ? 3 : 4), root + 7};
  // A minor chord or a plain 7 takes the seventh 10 semitones up, other qualities 11: G7 in octave
  // 4 is 67, 71, 74, 77.
  if (q.find('7') != std::string::npos) notes.push_back(root + (minor || q == "7" ? 10 : 11));
  return notes;
}

// With tonic 60, a major scale and 2 degrees up, note 71 is degree 6; 6 + 2 = 8 wraps to degree 1
// an octave higher, giving 74. The scale must ascend from 0.
Part Harmonise(const Part& line, int degrees, int tonic, const std::vector<int>& scale, float gain, float pan) {
  Part out{line.instrument, gain, pan, {}};
  int n = int(scale.size());
  for (const Note& note : line.notes) {
    int m = int(note.midi) - tonic;
    // Rounding down, not toward zero, keeps pc within 0 to 11 below the tonic: m = -1 gives octave
    // -1 and pc 11.
    int octave = int(std::floor(m / 12.0)), pc = m - 12 * octave;
    // The nearest scale degree at or below the note (raised notes bend to the scale).
    int deg = 0;
    for (int k = 0; k < n; ++k)
      if (scale[k] <= pc) deg = k;
    int d = deg + degrees, o = octave + int(std::floor(double(d) / n));
    // The % of a negative number is negative or zero in C++, so n is added before the second one.
    d = ((d % n) + n) % n;
    out.notes.push_back({note.beat, note.length, float(tonic + 12 * o + scale[d]), note.velocity});
  }
  return out;
}

size_t LoopStartSample(int loopStartMs) { return size_t(loopStartMs) * SampleRate / 1000; }

Clip RenderSong(const Song& song) {
  const double spb = 60.0 / song.bpm * SampleRate;
  const size_t loop = LoopStartSample(song.loopStartMs);
  const size_t end = loop + size_t(std::llround(song.bodyBeats * spb));
  // The intro is fitted to end exactly at the loop start in whole samples.
  auto sampleOf = [&](double beat) {
    // The intro's beats are stretched or squeezed to fill the samples before the loop, while the
    // body runs at the exact tempo.
    if (beat < song.introBeats) return size_t(std::llround(beat * double(loop) / song.introBeats));
    return loop + size_t(std::llround((beat - song.introBeats) * spb));
  };
  Clip clip;
  clip.channels = 2;
  clip.samples.assign(end * 2, 0.0f);
  const size_t fade = SampleRate / 200;  // 5 ms
  uint32_t seed = 1;
  for (const Part& part : song.parts) {
    // Equal-power panning: the squares of the two gains add up to the part's gain squared, so a
    // centred part gets about 0.707 of it on both sides.
    float gl = part.gain * std::sqrt(0.5f * (1 - part.pan)), gr = part.gain * std::sqrt(0.5f * (1 + part.pan));
    for (const Note& note : part.notes) {
      size_t start = sampleOf(note.beat);
      if (start >= end) continue;
      // Nothing rings across the loop start or the end: the jump back must meet silence.
      size_t barrier = start < loop ? loop : end;
      // Closing the gate at 92% of the written length leaves a small gap, so repeated notes are
      // heard apart.
      float gate = float(note.length * 60.0 / song.bpm) * 0.92f;
      // Counting the seed up gives successive voices different noise, yet the same song renders
      // the same way on each run.
      std::vector<float> v = Voice(part.instrument, note.midi, note.velocity, gate, barrier - start, seed++);
      for (size_t i = 0; i < v.size(); ++i) {
        // Every voice closes with a short fade, whether its tail ran out or a barrier cut it.
        float g = std::min(1.0f, float(v.size() - i - 1) / fade);
        clip.samples[(start + i) * 2] += v[i] * g * gl;
        clip.samples[(start + i) * 2 + 1] += v[i] * g * gr;
      }
    }
  }
  return clip;
}

}  // namespace assetgen
