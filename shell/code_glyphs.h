// Session and invite codes drawn in block letters of their own, so that no character
// can be taken for another at any size: the font's small sizes clip a Q's tail and make
// 8 and B twins. Only the code alphabet, the dash and the underscore (a place still
// to type) have shapes; the alphabet itself leaves out I, O, 0 and 1.
#pragma once

#include <string>

namespace shell {

constexpr int CodeGlyphColumns = 5;
constexpr int CodeGlyphRows = 7;

// The width of `text` drawn with blocks of `block` pixels.
int CodeTextWidth(const std::string& text, int block);
// Draws `text` with its top left at (x, y), each block `block` pixels square.
void DrawCodeText(int x, int y, int block, unsigned colour, const std::string& text);

}  // namespace shell
