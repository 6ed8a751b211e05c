#include "match/nearest.h"

#include <bit>

uint32_t TargetRows[SeatCount][GridSize];
bool PlainTargetSearch = false;

void RefreshTargets() {
  for (int s = 0; s < SeatCount; ++s)
    for (int c = 0; c < GridSize; ++c) {
      uint32_t rows = 0;
      for (int r = 0; r < GridSize; ++r)
        if (IsTargetLevel(PaintGrid[s][r][c])) rows |= 1u << r;
      TargetRows[s][c] = rows;
    }
}

void DropTarget(int seat, Cell cell) { TargetRows[seat][cell.column] &= ~(1u << cell.row); }

bool NearestTargetScan(int seat, float x, float y, Cell& found) {
  const auto& level = PaintGrid[seat];
  return NearestCell(x, y, [&](int c, int r) { return IsTargetLevel(level[r][c]); }, found);
}

// Per column only three rows can be nearest: the unit's own row and the closest target
// row on either side of it. Any other row is at least 25 px farther on y, so its
// distance is larger by hundreds of pixels squared, far beyond rounding, and can
// neither win nor tie. A column whose x distance alone reaches the best is skipped:
// adding a y term never makes a sum smaller. Columns and the rows within one are
// visited in scan order with strict "<", so ties fall exactly as in the plain scan.
bool NearestTarget(int seat, float x, float y, Cell& found) {
  if (PlainTargetSearch) return NearestTargetScan(seat, x, y, found);
  const int unitRow = CellOf(x, y).row;
  const uint32_t ownRow = 1u << unitRow;
  const uint32_t rowsAbove = ownRow - 1;
  const uint32_t rowsBelow = ~(rowsAbove | ownRow);
  float best = NoneFound;
  for (int c = 0; c < GridSize; ++c) {
    const uint32_t rows = TargetRows[seat][c];
    if (rows == 0) continue;
    const float dx = CellCentre(c, 0).x - x;
    const float dx2 = dx * dx;
    if (dx2 >= best) continue;
    int candidates[3];
    int count = 0;
    if (rows & rowsAbove) candidates[count++] = 31 - std::countl_zero(rows & rowsAbove);
    if (rows & ownRow) candidates[count++] = unitRow;
    if (rows & rowsBelow) candidates[count++] = std::countr_zero(rows & rowsBelow);
    for (int i = 0; i < count; ++i) {
      const float dy = CellCentre(c, candidates[i]).y - y;
      const float dy2 = dy * dy;
      const float d = dx2 + dy2;
      if (d < best) {
        best = d;
        found = {c, candidates[i]};
      }
    }
  }
  return best != NoneFound;
}
