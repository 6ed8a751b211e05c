// Figures of a generated data folder: picture sizes, sound lengths and levels, and how
// each music track's end meets its loop start.
#pragma once
#include <string>

#include "tools/assetgen/audio.h"

namespace assetgen {

struct Seam {
  float jump;        // largest step, over the channels, from the last sample to the loop start
  float typical;     // 99th percentile of steps between neighbouring samples elsewhere
  float largest;     // largest step between neighbours elsewhere
};
Seam MeasureSeam(const Clip& clip, size_t loopStart);
float ToDb(float amplitude);

// Prints a line per file; false if anything fails to decode.
bool MeasureDataDir(const std::string& dir);

}  // namespace assetgen
