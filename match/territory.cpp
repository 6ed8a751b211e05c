#include "match/territory.h"

#include <array>
#include <cstring>

#include "match/state.h"

namespace {

bool HoldsBase(int column, int row) {
  for (int s = 0; s < SeatCount; ++s)
    if (PaintGrid[s][row][column] >= 500) return true;
  return false;
}

void ClaimLeaderCells() {
  for (int s = 0; s < SeatCount; ++s) {
    if (Players[s].participation <= 0) continue;
    const Cell cell = CellOf(Players[s].leaderX, Players[s].leaderY);
    if (!HoldsBase(cell.column, cell.row)) PaintGrid[s][cell.row][cell.column] = PendingLevel;
  }
  --leaderClaimTimer;
}

bool IsPending(int level) { return static_cast<unsigned>(level - PendingLevel) <= 99u - PendingLevel; }

constexpr int LevelCount = SeatCount * GridSize * GridSize;
const int* Levels() { return &PaintGrid[0][0][0]; }

// Most ticks finish no cell: one sweep over all levels in memory order finds that out.
void ResolveClaims() {
  unsigned pending = 0;
  for (int i = 0; i < LevelCount; ++i) pending |= static_cast<unsigned>(IsPending(Levels()[i]));
  if (pending == 0) return;
  for (int c = 0; c < GridSize; ++c)
    for (int r = 0; r < GridSize; ++r)
      for (int s = 0; s < SeatCount; ++s) {
        if (!IsPending(PaintGrid[s][r][c])) continue;
        // The lowest seat wins a cell finished by several in the same tick.
        for (int other = 0; other < SeatCount; ++other)
          PaintGrid[other][r][c] = other == s ? OwnedLevel : FreshLevel;
        break;
      }
}

// What the links depend on: for every level, whether it is owned (1) or a base (2).
// Links are traced again only when this changed since they were last traced.
using LinkShape = std::array<uint8_t, LevelCount>;
LinkShape tracedShape;

LinkShape ShapeOfLevels() {
  LinkShape shape;
  for (int i = 0; i < LevelCount; ++i)
    shape[i] = static_cast<uint8_t>((Levels()[i] == OwnedLevel) | (Levels()[i] > 100) << 1);
  return shape;
}

void TraceAllBases(const LinkShape& shape) {
  std::memset(LinkGrid, 0, sizeof LinkGrid);
  for (int c = 0; c < GridSize; ++c)
    for (int r = 0; r < GridSize; ++r)
      for (int s = 0; s < SeatCount; ++s)
        if (PaintGrid[s][r][c] > 100) TraceLinks(s, c, r);
  tracedShape = shape;
}

void CountScores() {
  for (int s = 0; s < SeatCount; ++s) {
    int count = 0;
    for (const auto& row : LinkGrid[s])
      for (uint8_t linked : row) count += linked;
    scores[s] = count;
  }
}

}  // namespace

void TraceLinks(int seat, int column, int row) {
  const auto& level = PaintGrid[seat];
  auto& linked = LinkGrid[seat];
  for (;;) {
    linked[row][column] = 1;
    if (column > 0 && level[row][column - 1] == OwnedLevel && !linked[row][column - 1])
      TraceLinks(seat, column - 1, row);
    if (column < GridSize - 1 && level[row][column + 1] == OwnedLevel && !linked[row][column + 1])
      TraceLinks(seat, column + 1, row);
    if (row > 0 && level[row - 1][column] == OwnedLevel && !linked[row - 1][column])
      TraceLinks(seat, column, row - 1);
    if (row < GridSize - 1 && level[row + 1][column] == OwnedLevel && !linked[row + 1][column]) {
      ++row;
      continue;
    }
    return;
  }
}

void RebuildLinks() { TraceAllBases(ShapeOfLevels()); }

void ResolveTerritory() {
  if (leaderClaimTimer > 0) ClaimLeaderCells();
  ResolveClaims();
  const LinkShape shape = ShapeOfLevels();
  if (shape != tracedShape) TraceAllBases(shape);
  CountScores();
}
