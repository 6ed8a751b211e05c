// Sound in memory: interleaved float samples in -1..1.
#pragma once
#include <string>
#include <vector>

namespace assetgen {

constexpr int SampleRate = 44100;

struct Clip {
  int channels = 1;
  std::vector<float> samples;  // interleaved
  size_t Frames() const { return samples.size() / channels; }
};

// A sound file of the set: its path under the data folder and its content. Music also
// carries the loop start the game sets, in milliseconds (0 for effects).
struct SoundAsset {
  std::string path;
  Clip clip;
  int loopStartMs = 0;
};

float Peak(const Clip& c);
float Rms(const Clip& c);
// Scales the clip so its peak sits at the given level in dBFS.
void Normalise(Clip& c, float peakDb);

}  // namespace assetgen
