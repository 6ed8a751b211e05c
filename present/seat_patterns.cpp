/*
 * Stamps each seat's image on the cells it has painted, in the arena views and on the mini-map,
 * and beside actors; a cell painted by several seats gets one image per seat, the later seats on
 * top.
 */
#include "present/seat_patterns.h"

#include "platform/kit.h"
#include "present/views.h"

namespace present {

using namespace match;

void DrawCellPatterns(const Match& m, const shell::Assets& a, int offX, int offY, int centreX, int centreY) {
  SetBlend(BlendNone, 255);
  ForCellsInView(offX, offY, centreX, centreY, [&](int c, int r, int left, int top) {
    for (int i = 0; i < SeatCount; ++i)
      if (m.paintGrid[i][r][c] > 0)
        DrawImageCentred(left + CellSize / 2, top + CellSize / 2, 1.0, 0, a.cellPatternImages[i], 1, 0);
  });
}

void DrawMapPatterns(const Match& m, const shell::Assets& a, int x, int y) {
  SetBlend(BlendNone, 255);
  // Cells lie 10 pixels apart and +4 is about the middle of a square: column 3 is centred at x +
  // 34.
  for (int c = 0; c < GridSize; ++c)
    for (int r = 0; r < GridSize; ++r)
      for (int i = 0; i < SeatCount; ++i)
        if (m.paintGrid[i][r][c] > 0) DrawImageCentred(x + 10 * c + 4, y + 10 * r + 4, 1.0, 0, a.mapPatternImages[i], 1, 0);
}

void DrawSeatMark(const shell::Assets& a, int seat, float x, float y, double scale) {
  DrawImageCentredF(x, y, scale, 0, a.seatMarkImages[seat], 1, 0);
}

}  // namespace present
