// The pictures the kit holds, for the files that draw them.
#pragma once

#include <cstdint>
#include <vector>

struct Image {
  int w = 0, h = 0;
  bool alpha = false;            // has an alpha channel (top byte); else the top byte is 255
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, row by row, w x h
};

// The picture of a live handle, or nullptr (-1, never issued, or freed).
const Image* FindImage(int handle);
// Frees every picture; their handles stay dead.
void ReleaseImages();
