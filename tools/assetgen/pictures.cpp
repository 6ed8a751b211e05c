/*
 * Gathers the game's pictures into one list, pairing paths from the asset table with freshly drawn
 * images.
 */
#include "tools/assetgen/pictures.h"

#include "shell/asset_table.h"

namespace assetgen {

namespace files = shell::files;

const Rgba SeatColours[4] = {{0, 0, 255}, {255, 0, 0}, {255, 255, 0}, {0, 255, 0}};
const Rgba SeatShades[4] = {{48, 96, 255}, {240, 48, 48}, {255, 216, 0}, {40, 200, 72}};
const Rgba Ink{24, 20, 40};

std::vector<Picture> MakePictures() {
  std::vector<Picture> out;
  // The three backdrops pass false for alpha and are written as RGB; entries that leave it out
  // take the default of true.
  out.push_back({files::Top.path, MakeTopBackground(), false});
  out.push_back({files::Dots.path, MakeDotsBackground(), false});
  out.push_back({files::WhiteOut.path, MakeImage(640, 480, {255, 255, 255}), false});
  AddLabelPictures(out);
  for (int s = 0; s < 4; ++s) out.push_back({files::Characters[s].path, MakeCharacterSheet(s)});
  out.push_back({files::ClaimEffect.path, MakeConvergeStrip()});
  AddPatternPictures(out);
  return out;
}

}  // namespace assetgen
