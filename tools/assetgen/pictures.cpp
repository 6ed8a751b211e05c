#include "tools/assetgen/pictures.h"

namespace assetgen {

const Rgba SeatColours[4] = {{0, 0, 255}, {255, 0, 0}, {255, 255, 0}, {0, 255, 0}};
const Rgba SeatShades[4] = {{48, 96, 255}, {240, 48, 48}, {255, 216, 0}, {40, 200, 72}};
const Rgba Ink{24, 20, 40};

std::vector<Picture> MakePictures() {
  std::vector<Picture> out;
  out.push_back({"Image/BackGround/Top.png", MakeTopBackground(), false});
  out.push_back({"Image/BackGround/dots.png", MakeDotsBackground(), false});
  out.push_back({"Image/BackGround/WhiteOut.png", MakeImage(640, 480, {255, 255, 255}), false});
  AddLabelPictures(out);
  const char* names[4] = {"Sairel", "Bonvik", "Tullane", "Wendra"};
  for (int s = 0; s < 4; ++s)
    out.push_back({std::string("Image/Character/") + names[s] + ".png", MakeCharacterSheet(s)});
  out.push_back({"Image/Animation/収束.png", MakeConvergeStrip()});
  return out;
}

}  // namespace assetgen
