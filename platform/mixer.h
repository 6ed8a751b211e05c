// The kit's own mixer. Every voice of every sound is summed here, sample by sample,
// so a looping sound jumps from its end to any loop start without a gap or a click.
// Plain data and free functions; audio.cpp owns the sounds and the lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Every sound is decoded to this format at load: interleaved stereo signed 16-bit.
constexpr int MixRate = 48000;
constexpr int MixChannels = 2;

struct Voice {
  bool active = false;
  bool loop = false;
  int64_t position = 0;  // next sample frame to play
  uint64_t order = 0;    // start order: the smallest active one is the oldest
};

struct Sound {
  std::vector<int16_t> samples;  // interleaved, MixChannels per frame
  int64_t frames = 0;             // 0 while the decode is still running
  bool pending = false;           // decoding in the background; voices wait for it
  std::string path;               // of a pending sound: what it decodes
  int64_t loopStart = 0;         // frame a looping voice continues from after the end
  int volume = 255;
  float gain = 1.0f;
  std::vector<Voice> voices;     // as many as the sound may overlap
  int64_t resumeAt = 0;          // where a start that is not from the beginning goes on
};

// 255 full level, v in 1..254 is 50 * log10(v / 255) dB, 0 silent.
float GainOfVolume(int volume);
// The frame at `milliseconds`, exact: ms * rate / 1000.
int64_t FrameAtMs(int milliseconds, int rate);

// Starts a voice at `from`; with every voice busy the oldest one is taken over. A
// pending sound's voice waits at `from` until the samples arrive.
void StartVoice(Sound& sound, bool loop, int64_t from, uint64_t order);
bool AnyVoiceActive(const Sound& sound);
// Hands the decoded samples to a pending sound (none: the decode failed, and its waiting
// voices end). Returns true if voices were waiting and ended.
bool FinishDecode(Sound& sound, std::vector<int16_t> samples);
// Stops every voice and remembers where the newest one was.
void HaltVoices(Sound& sound);

// Adds `frames` frames of the sound's voices into acc (interleaved, MixChannels per
// frame) and advances them. Returns true if the last active voice ended here.
bool MixSound(Sound& sound, int32_t* acc, int frames);
// Saturates the sums into 16-bit samples.
void ClampSamples(const int32_t* acc, int16_t* out, int count);
