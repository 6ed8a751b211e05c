/*
 * Lays pictures out four to a row on a single sheet and saves it as a PNG. The given pictures and
 * some frames drawn on the spot go into one list of labels and images, and the list's order
 * decides the cells. Each image is scaled to its cell, drawn over a checkerboard and labelled
 * underneath.
 */
#include "tools/assetgen/contact_sheet.h"

#include <algorithm>
#include <cmath>

#include "tools/assetgen/png_file.h"
#include "tools/assetgen/text.h"

namespace assetgen {

namespace {

constexpr int SheetW = 1360, CellW = 330, CellH = 260, Pad = 10;

void Checker(Image& im, int x, int y, int w, int h) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      Put(im, x + i, y + j, ((i / 8 + j / 8) % 2) ? Rgba{200, 200, 200} : Rgba{150, 150, 150});
}

// Small pictures are enlarged by whole steps so their pixels can be judged.
Image ForReview(const Image& im, int maxW, int maxH) {
  // Integer division gives the largest whole step that fits, so the picture must not be empty. A
  // 64x64 picture in a 310x216 box gives min(4, 3) = 3.
  int factor = std::max(1, std::min(maxW / im.w, maxH / im.h));
  if (factor > 1) return ScaleNearest(im, std::min(factor, 4));
  float s = std::min(float(maxW) / im.w, float(maxH) / im.h);
  if (s >= 1.0f) return im;
  return Resize(im, std::max(1, int(im.w * s)), std::max(1, int(im.h * s)));
}

}  // namespace

bool WriteContactSheet(const std::string& file, const std::vector<Picture>& pictures) {
  struct Entry {
    std::string label;
    Image image;
  };
  std::vector<Entry> entries;
  for (const Picture& p : pictures) {
    std::string size = " (" + std::to_string(p.image.w) + "x" + std::to_string(p.image.h) + ")";
    entries.push_back({p.path + size, p.image});
  }
  // A few frames of the effect at the size it is drawn, in the order it plays.
  for (int f : {199, 170, 140, 110, 80, 50, 20})
    entries.push_back({"收束 frame " + std::to_string(f) + " at 0.5", Resize(MakeConvergeFrame(f), 128, 128)});

  int perRow = SheetW / CellW;
  // Rounds up: 9 entries at 4 per row give (9 + 3) / 4 = 3 rows.
  int rows = int(entries.size() + perRow - 1) / perRow;
  Image sheet = MakeImage(SheetW, rows * CellH + Pad, {245, 245, 240});
  for (size_t i = 0; i < entries.size(); ++i) {
    int cx = int(i % perRow) * CellW + Pad, cy = int(i / perRow) * CellH + Pad;
    Image shown = ForReview(entries[i].image, CellW - 2 * Pad, CellH - 2 * Pad - 24);
    // Goes down first, since Blit blends and lets the squares show through transparent parts.
    Checker(sheet, cx, cy, shown.w, shown.h);
    Blit(sheet, shown, cx, cy);
    Image label = TextMask(entries[i].label, 13, false);
    GradeVertically(label, {20, 20, 40}, {20, 20, 40});
    Blit(sheet, label, cx, cy + shown.h + 4);
  }
  return WritePng(file, sheet, false);
}

}  // namespace assetgen
