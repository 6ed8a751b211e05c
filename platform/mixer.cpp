/*
 * Mixes the voices of a sound into a 32-bit accumulator. StartVoice claims a voice, MixSound adds
 * its samples and moves it on, and HaltVoices stops it. MixSound adds to what the accumulator
 * holds, so sounds can share one before ClampSamples narrows the sums. A sound with a pending
 * decode accepts voices but mixes nothing until FinishDecode delivers its samples.
 */
#include "platform/mixer.h"

#include <algorithm>
#include <cmath>

float GainOfVolume(int volume) {
  if (volume >= 255) return 1.0f;
  if (volume <= 0) return 0.0f;
  // 50 * log10(v / 255) dB as an amplitude factor: (v / 255) ^ 2.5.
  return static_cast<float>(std::pow(volume / 255.0, 2.5));
}

// Widened to 64 bits before multiplying: at 48000 Hz an int product would overflow past about 44
// seconds. 1500 ms gives frame 72000.
int64_t FrameAtMs(int milliseconds, int rate) {
  return static_cast<int64_t>(std::max(milliseconds, 0)) * rate / 1000;
}

void StartVoice(Sound& sound, bool loop, int64_t from, uint64_t order) {
  if (sound.voices.empty() || (sound.frames <= 0 && !sound.pending)) return;
  Voice* chosen = nullptr;
  for (Voice& v : sound.voices)
    if (!v.active) {
      chosen = &v;
      break;
    }
  if (!chosen) {
    chosen = &sound.voices[0];
    for (Voice& v : sound.voices)
      if (v.order < chosen->order) chosen = &v;
  }
  from = std::max<int64_t>(from, 0);
  // A pending sound has no length yet, so FinishDecode applies this upper limit later.
  if (!sound.pending) from = std::min(from, sound.frames - 1);
  *chosen = Voice{true, loop, from, order};
}

bool FinishDecode(Sound& sound, std::vector<int16_t> samples) {
  sound.pending = false;
  sound.frames = static_cast<int64_t>(samples.size() / MixChannels);
  sound.samples = std::move(samples);
  // Must be read before the loop below clears the voices of a failed decode.
  const bool waiting = AnyVoiceActive(sound);
  for (Voice& v : sound.voices) {
    if (sound.frames == 0) v.active = false;
    v.position = std::min(v.position, std::max<int64_t>(sound.frames - 1, 0));
  }
  return waiting && sound.frames == 0;
}

bool AnyVoiceActive(const Sound& sound) {
  return std::any_of(sound.voices.begin(), sound.voices.end(), [](const Voice& v) { return v.active; });
}

void HaltVoices(Sound& sound) {
  const Voice* newest = nullptr;
  for (Voice& v : sound.voices)
    if (v.active && (!newest || v.order > newest->order)) newest = &v;
  // With no active voice the earlier resumeAt stays, so halting twice keeps the place.
  if (newest) sound.resumeAt = newest->position;
  for (Voice& v : sound.voices) v.active = false;
}

bool MixSound(Sound& sound, int32_t* acc, int frames) {
  if (sound.pending || !AnyVoiceActive(sound)) return false;
  // A loop start at or past the end would never play anything: loop the whole sound.
  const int64_t loopStart = sound.loopStart < sound.frames ? sound.loopStart : 0;
  // Fixed point with 16 fraction bits: a gain of 0.5 becomes 32768, and a sample of 1000 then adds
  // 500.
  const int32_t gain = static_cast<int32_t>(std::lround(sound.gain * 65536.0f));
  for (Voice& v : sound.voices) {
    int done = 0;
    while (v.active && done < frames) {
      // Stops at the sound's end or the buffer's, whichever is nearer. With 800 frames wanted and
      // 300 left, a looping voice adds 300 and continues from loopStart.
      const int64_t run = std::min<int64_t>(frames - done, sound.frames - v.position);
      // A silent sound or a null acc skips only the adding; the voice still advances and ends on
      // time.
      if (acc && gain > 0) {
        const int16_t* src = sound.samples.data() + v.position * MixChannels;
        int32_t* dst = acc + done * MixChannels;
        for (int64_t i = 0; i < run * MixChannels; ++i)
          dst[i] += static_cast<int32_t>((static_cast<int64_t>(src[i]) * gain) >> 16);
      }
      done += static_cast<int>(run);
      v.position += run;
      if (v.position >= sound.frames) {
        if (v.loop) {
          v.position = loopStart;
        } else {
          v.active = false;
          v.position = 0;
        }
      }
    }
  }
  return !AnyVoiceActive(sound);
}

void ClampSamples(const int32_t* acc, int16_t* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
}
