// PNG files through libpng: written by the generator, read back by checks and tests.
#pragma once
#include <string>

#include "tools/assetgen/image.h"

namespace assetgen {

// alpha false writes RGB (full-screen backdrops). Creates missing folders. false on failure.
bool WritePng(const std::string& path, const Image& im, bool alpha);
// Reads any PNG as RGBA; false when the file is missing or not a PNG.
bool ReadPng(const std::string& path, Image& out, bool* hadAlpha = nullptr);

}  // namespace assetgen
