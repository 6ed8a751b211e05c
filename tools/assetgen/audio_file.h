// Sound files: written in the format the file name says (".WAV" 16-bit PCM, ".mp3"
// LAME, ".OGG" Vorbis), and decoded back for measuring and testing.
#pragma once
#include <string>

#include "tools/assetgen/audio.h"

namespace assetgen {

bool WriteSound(const std::string& path, const Clip& clip);
// Any of the three formats, by the file's extension; false when it does not decode.
bool DecodeSound(const std::string& path, Clip& out, int* rate = nullptr);

}  // namespace assetgen
