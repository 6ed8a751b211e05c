/*
 * Turns UTF-8 text into images. RenderText has TextMask draw the glyphs in white, colours them
 * with a gradient, then adds outline and shadow. The font faces are opened on first use and kept
 * for the whole run; both weights come from fontconfig, and a failure to find or open one ends the
 * program.
 */
#include "tools/assetgen/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace assetgen {

namespace {

FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l)) {
      std::fprintf(stderr, "assetgen: FreeType did not start\n");
      std::exit(1);
    }
    return l;
  }();
  return lib;
}

// The Japanese face of the given weight, as the game asks for it.
FT_Face OpenFace(bool bold) {
  static FT_Face faces[2] = {nullptr, nullptr};
  // One face per weight is shared by all callers, so its pixel size is whatever was set last;
  // TextMask sets it on each call.
  FT_Face& slot = faces[bold];
  if (slot) return slot;
  FcInit();
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(bold ? ":lang=ja:weight=bold" : ":lang=ja"));
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  FcChar8* file = nullptr;
  int index = 0;
  if (!match || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) {
    std::fprintf(stderr, "assetgen: no Japanese font found (install fonts-noto-cjk)\n");
    std::exit(1);
  }
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  if (FT_New_Face(Library(), reinterpret_cast<const char*>(file), index, &slot)) {
    std::fprintf(stderr, "assetgen: cannot open font %s\n", file);
    std::exit(1);
  }
  // `file` points into `match`, so the pattern is released only after the face is open.
  FcPatternDestroy(match);
  FcPatternDestroy(pat);
  return slot;
}

// The first byte gives the length and the top bits, and each further byte adds six: E3 81 82
// becomes 3, then 0xC1, then 0x3042. A sequence cut off by the end of the string uses the bytes
// there are.
std::vector<char32_t> Decode(const std::string& s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

}  // namespace

Image TextMask(const std::string& utf8, int size, bool bold, int spacing) {
  FT_Face face = OpenFace(bold);
  FT_Set_Pixel_Sizes(face, 0, size);
  std::vector<char32_t> cps = Decode(utf8);
  // FreeType gives these in 64ths of a pixel, and the descender as a negative number.
  int ascent = int(face->size->metrics.ascender >> 6), descent = int(-face->size->metrics.descender >> 6);
  int width = 0;
  for (char32_t cp : cps) {
    FT_Load_Char(face, cp, FT_LOAD_DEFAULT);
    width += int(face->glyph->advance.x >> 6) + spacing;
  }
  // The spare room is for glyphs that reach outside their advance: at size 32 the canvas gains 32
  // columns, 8 of them on the left, and 16 rows, 4 of them on top. Trim removes what stays empty.
  Image canvas = MakeImage(width + size, ascent + descent + size / 2);
  int penX = size / 4, baseline = ascent + size / 8;
  for (char32_t cp : cps) {
    FT_Load_Char(face, cp, FT_LOAD_RENDER);
    FT_GlyphSlot g = face->glyph;
    for (unsigned y = 0; y < g->bitmap.rows; ++y)
      for (unsigned x = 0; x < g->bitmap.width; ++x) {
        uint8_t a = g->bitmap.buffer[y * g->bitmap.pitch + x];
        int px = penX + g->bitmap_left + int(x), py = baseline - g->bitmap_top + int(y);
        if (px < 0 || py < 0 || px >= canvas.w || py >= canvas.h) continue;
        Rgba& d = At(canvas, px, py);
        // Where neighbouring glyphs overlap, the stronger coverage wins, so a faint edge cannot
        // erase ink.
        d = {255, 255, 255, std::max(d.a, a)};
      }
    penX += int(g->advance.x >> 6) + spacing;
  }
  return Trim(canvas);
}

void GradeVertically(Image& im, Rgba top, Rgba bottom) {
  for (int y = 0; y < im.h; ++y) {
    Rgba c = Mix(top, bottom, im.h > 1 ? float(y) / (im.h - 1) : 0.0f);
    // The gradient's alpha scales the pixel's own: 200 under a colour of alpha 128 becomes 100,
    // and an opaque colour leaves it unchanged.
    for (int x = 0; x < im.w; ++x) At(im, x, y) = WithAlpha(c, At(im, x, y).a * c.a / 255);
  }
}

Image RenderText(const std::string& utf8, const TextStyle& style) {
  Image mask = TextMask(utf8, style.size, style.bold, style.spacing);
  // Graded before the outline is added, so the gradient colours the fill alone.
  GradeVertically(mask, style.top, style.bottom);
  if (style.outline <= 0 && style.shadow == 0) return mask;
  return WithOutline(mask, style.outline, style.outlineColour, style.shadow, style.shadow,
                     style.shadow ? style.shadowColour : Rgba{0, 0, 0, 0});
}

}  // namespace assetgen
