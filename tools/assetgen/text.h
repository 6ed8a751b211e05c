// Text rendered with the project's Japanese font (fontconfig ":lang=ja", FreeType).
#pragma once
#include <string>

#include "tools/assetgen/image.h"

namespace assetgen {

struct TextStyle {
  int size = 32;            // pixel size of the em
  bool bold = true;
  Rgba top{255, 255, 255};  // fill, graded from top to bottom
  Rgba bottom{255, 255, 255};
  float outline = 3;        // outline radius in pixels; 0 for none
  Rgba outlineColour{20, 24, 48};
  int shadow = 0;           // drop shadow offset (down right), 0 for none
  Rgba shadowColour{0, 0, 0, 110};
  int spacing = 0;          // extra pixels between characters
};

// The text's coverage as a white image with alpha, cropped to its ink.
Image TextMask(const std::string& utf8, int size, bool bold, int spacing = 0);
// The text in full style, cropped to its ink plus outline and shadow.
Image RenderText(const std::string& utf8, const TextStyle& style);
// Paints a vertical gradient into the colour of every pixel, keeping its alpha.
void GradeVertically(Image& im, Rgba top, Rgba bottom);

}  // namespace assetgen
