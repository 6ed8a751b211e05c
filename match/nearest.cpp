#include "match/nearest.h"

#include <bit>
#include <climits>

namespace match {

namespace {

// m.targets.seenLevels holds the levels as the target rows last read them, so a refresh
// reads again only the rows that changed since (a few per tick). NeverLevel marks a cell
// to be read again in any case.
constexpr int NeverLevel = INT_MIN;

void RefreshTargets(Match& m, int seat) {
  TargetCache& cache = m.targets;
  if (!cache.seenAny[seat]) {
    for (auto& row : cache.seenLevels[seat])
      for (int& level : row) level = NeverLevel;
    cache.seenAny[seat] = true;
  }
  for (int r = 0; r < GridSize; ++r) {
    const int* level = m.paintGrid[seat][r];
    int* seen = cache.seenLevels[seat][r];
    int changed = 0;
    for (int c = 0; c < GridSize; ++c) changed |= level[c] ^ seen[c];
    if (changed == 0) continue;
    const uint32_t bit = 1u << r;
    for (int c = 0; c < GridSize; ++c) {
      seen[c] = level[c];
      if (IsTargetLevel(level[c]))
        cache.rows[seat][c] |= bit;
      else
        cache.rows[seat][c] &= ~bit;
    }
  }
  cache.fresh[seat] = true;
}

struct Best {
  float distance = NoneFound;
  Cell cell = {GridSize, GridSize};

  // Nearest first, then the lower column, then the lower row: exactly the cell a
  // column-by-column scan with strict "<" keeps, whatever order cells are offered in.
  void Offer(float d, int column, int row) {
    if (d < distance || (d == distance && (column < cell.column || (column == cell.column && row < cell.row)))) {
      distance = d;
      cell = {column, row};
    }
  }
};

// Within a column only three rows can be nearest: the unit's own row and the closest
// target row on either side of it. Any other row is at least 25 px farther on y, which
// adds hundreds of pixels squared, far beyond rounding: it can neither win nor tie.
void OfferColumn(Best& best, uint32_t rows, int column, float dx2, float y, int unitRow) {
  const uint32_t ownRow = 1u << unitRow;
  const uint32_t above = rows & (ownRow - 1);
  const uint32_t below = rows & ~((ownRow << 1) - 1);
  auto offer = [&](int row) {
    const float dy = CellCentre(column, row).y - y;
    const float dy2 = dy * dy;
    best.Offer(dx2 + dy2, column, row);
  };
  if (above) offer(31 - std::countl_zero(above));
  if (rows & ownRow) offer(unitRow);
  if (below) offer(std::countr_zero(below));
}

}  // namespace

void InvalidateTargets(Match& m) {
  for (bool& fresh : m.targets.fresh) fresh = false;
}

void DropTarget(Match& m, int seat, Cell cell) {
  m.targets.rows[seat][cell.column] &= ~(1u << cell.row);
  m.targets.seenLevels[seat][cell.row][cell.column] = NeverLevel;
}

bool NearestTargetScan(const Match& m, int seat, float x, float y, Cell& found) {
  const auto& level = m.paintGrid[seat];
  return NearestCell(x, y, [&](int c, int r) { return IsTargetLevel(level[r][c]); }, found);
}

// Columns are visited outward from the unit's own; once a side's x distance alone
// exceeds the best, every column beyond it does too (a y term never makes a sum smaller).
bool NearestTarget(Match& m, int seat, float x, float y, Cell& found) {
  if (m.plainTargetSearch) return NearestTargetScan(m, seat, x, y, found);
  if (!m.targets.fresh[seat]) RefreshTargets(m, seat);
  const Cell unit = CellOf(x, y);
  const uint32_t* columns = m.targets.rows[seat];
  Best best;
  bool leftOpen = true;
  bool rightOpen = true;
  for (int step = 0; leftOpen || rightOpen; ++step) {
    for (int side = 0; side < 2; ++side) {
      bool& open = side == 0 ? leftOpen : rightOpen;
      if (!open || (step == 0 && side == 1)) continue;
      const int c = side == 0 ? unit.column - step : unit.column + step;
      if (c < 0 || c >= GridSize) {
        open = false;
        continue;
      }
      const float dx = CellCentre(c, 0).x - x;
      const float dx2 = dx * dx;
      if (dx2 > best.distance) {
        open = false;
        continue;
      }
      if (columns[c]) OfferColumn(best, columns[c], c, dx2, y, unit.row);
    }
  }
  if (best.distance >= NoneFound) return false;
  found = best.cell;
  return true;
}

}  // namespace match
