// Every picture the game loads, drawn from code.
#pragma once
#include <string>
#include <vector>

#include "tools/assetgen/image.h"

namespace assetgen {

struct Picture {
  std::string path;  // relative to the data folder
  Image image;
  bool alpha = true;  // false for full-screen backdrops
};

// The seat colours of the game, and friendlier shades of them for drawing.
extern const Rgba SeatColours[4];
extern const Rgba SeatShades[4];
extern const Rgba Ink;  // the dark outline colour shared by all pictures

std::vector<Picture> MakePictures();

// One file per concern; MakePictures gathers them.
Image MakeCharacterSheet(int seat);  // 80 x 112, 4 x 4 frames of 20 x 28
Image MakeConvergeStrip();           // 2560 x 5120, 200 frames of 256 x 256
Image MakeConvergeFrame(int frame);  // one 256 x 256 frame of it
Image MakeTopBackground();
Image MakeDotsBackground();
void AddLabelPictures(std::vector<Picture>& out);  // menus, signs, numerals, banners, notices, digits
void AddPatternPictures(std::vector<Picture>& out);  // each seat's shape on cells and beside units

}  // namespace assetgen
