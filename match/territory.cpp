#include "match/territory.h"

#include <cstring>

namespace match {

namespace {

void ClaimLeaderCells(Match& m) {
  for (int s = 0; s < SeatCount; ++s) {
    if (!TakesPart(m.players[s])) continue;
    const Cell cell = CellOf(m.players[s].leaderX, m.players[s].leaderY);
    if (!BaseAt(m, cell)) m.paintGrid[s][cell.row][cell.column] = PendingLevel;
  }
  --m.leaderClaimTimer;
}

// Each cell's claim is settled on its own, so rows can be taken in memory order, and
// most ticks finish no cell: one sweep per row finds that out.
void ResolveClaims(Match& m) {
  auto& grid = m.paintGrid;
  for (int r = 0; r < GridSize; ++r) {
    unsigned pending = 0;
    for (int s = 0; s < SeatCount; ++s)
      for (int c = 0; c < GridSize; ++c) pending |= static_cast<unsigned>(IsPending(grid[s][r][c]));
    if (pending == 0) continue;
    for (int c = 0; c < GridSize; ++c)
      for (int s = 0; s < SeatCount; ++s) {
        if (!IsPending(grid[s][r][c])) continue;
        // The lowest seat wins a cell finished by several in the same tick.
        for (int other = 0; other < SeatCount; ++other) grid[other][r][c] = other == s ? OwnedLevel : FreshLevel;
        break;
      }
  }
}

// What the links depend on: for every level, whether it is owned (1) or a base (2).
using LinkShape = decltype(LinkCache::tracedShape);

LinkShape ShapeOfLevels(const Match& m) {
  const int* levels = &m.paintGrid[0][0][0];
  LinkShape shape;
  for (size_t i = 0; i < shape.size(); ++i)
    shape[i] = static_cast<uint8_t>((levels[i] == OwnedLevel) | IsBase(levels[i]) << 1);
  return shape;
}

// Marks the cell and everything 4-connected to it through the seat's owned cells.
void TraceLinks(const int (&level)[GridSize][GridSize], uint8_t (&linked)[GridSize][GridSize], int column, int row) {
  for (;;) {
    linked[row][column] = 1;
    if (column > 0 && level[row][column - 1] == OwnedLevel && !linked[row][column - 1])
      TraceLinks(level, linked, column - 1, row);
    if (column < GridSize - 1 && level[row][column + 1] == OwnedLevel && !linked[row][column + 1])
      TraceLinks(level, linked, column + 1, row);
    if (row > 0 && level[row - 1][column] == OwnedLevel && !linked[row - 1][column])
      TraceLinks(level, linked, column, row - 1);
    if (row < GridSize - 1 && level[row + 1][column] == OwnedLevel && !linked[row + 1][column]) {
      ++row;
      continue;
    }
    return;
  }
}

void TraceAllBases(Match& m, const LinkShape& shape) {
  std::memset(m.linkGrid, 0, sizeof m.linkGrid);
  for (int c = 0; c < GridSize; ++c)
    for (int r = 0; r < GridSize; ++r)
      for (int s = 0; s < SeatCount; ++s)
        if (IsBase(m.paintGrid[s][r][c])) TraceLinks(m.paintGrid[s], m.linkGrid[s], c, r);
  m.links.tracedShape = shape;
  for (int s = 0; s < SeatCount; ++s) {
    int count = 0;
    for (const auto& row : m.linkGrid[s])
      for (uint8_t linked : row) count += linked;
    m.links.tracedScores[s] = count;
  }
}

}  // namespace

void RebuildLinks(Match& m) { TraceAllBases(m, ShapeOfLevels(m)); }

void ResolveTerritory(Match& m) {
  if (m.leaderClaimTimer > 0) ClaimLeaderCells(m);
  ResolveClaims(m);
  const LinkShape shape = ShapeOfLevels(m);
  if (shape != m.links.tracedShape) TraceAllBases(m, shape);
  std::memcpy(m.scores, m.links.tracedScores, sizeof m.scores);
}

}  // namespace match
