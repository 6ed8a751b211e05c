// Decoding PNGs into pictures, now or on the loader thread. The big effect sheet alone
// takes over half a second to decode; outside tests pictures decode in the background
// and a draw that needs one first decodes it itself or waits for it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/images.h"

// Frames cut from one file: count frames of w x h, left to right then top to bottom,
// from a grid of columns x rows; count 0 takes the whole picture as one frame.
struct PictureLoad {
  std::string path;
  int count = 0, columns = 1, rows = 1, w = 0, h = 0;
  enum State { Queued, Decoding, Done } state = Queued;
  std::vector<Image> frames;  // empty when the decode failed
};

// The frames, or none when the file cannot be decoded or is too small for them.
std::vector<Image> DecodeFrames(const PictureLoad& load);
// The size a PNG's header gives; false when the file is missing or no PNG.
bool PngSize(const char* path, int& w, int& h);

std::shared_ptr<PictureLoad> QueueLoad(PictureLoad load);
// The frames of a queued load: decoded here if the loader has not begun it, else
// waited for. The caller may take the frames out.
std::vector<Image>& AwaitLoad(PictureLoad& load);
// Ends the loader thread; loads not begun stay queued and are decoded by AwaitLoad.
void StopLoads();
