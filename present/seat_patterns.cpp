#include "present/seat_patterns.h"

#include <cstdlib>

#include "platform/kit.h"
#include "present/views.h"

namespace present {

using namespace match;

void DrawCellPatterns(const Match& m, const shell::Assets& a, int offX, int offY, int centreX, int centreY) {
  SetBlend(BlendNone, 255);
  for (int c = 0; c < GridSize; ++c) {
    const int cellX = ArenaLeft + CellSize * c;
    if (std::abs(cellX - centreX) >= ReachX) continue;
    for (int r = 0; r < GridSize; ++r) {
      const int cellY = ArenaTop + CellSize * r;
      if (std::abs(cellY - centreY) >= ReachY) continue;
      // The centre of the square DrawArenaCells puts one pixel above the row.
      const int x = cellX - offX + CellSize / 2, y = cellY - 1 - offY + CellSize / 2;
      for (int i = 0; i < SeatCount; ++i)
        if (m.paintGrid[i][r][c] > 0) DrawImageCentred(x, y, 1.0, 0, a.cellPatternImages[i], 1, 0);
    }
  }
}

void DrawMapPatterns(const Match& m, const shell::Assets& a, int x, int y) {
  SetBlend(BlendNone, 255);
  for (int c = 0; c < GridSize; ++c)
    for (int r = 0; r < GridSize; ++r)
      for (int i = 0; i < SeatCount; ++i)
        if (m.paintGrid[i][r][c] > 0) DrawImageCentred(x + 10 * c + 4, y + 10 * r + 4, 1.0, 0, a.mapPatternImages[i], 1, 0);
}

void DrawSeatMark(const shell::Assets& a, int seat, float x, float y, double scale) {
  DrawImageCentredF(x, y, scale, 0, a.seatMarkImages[seat], 1, 0);
}

}  // namespace present
