#include "match/territory.h"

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

void ResolveClaims() {
  for (int c = 0; c < GridSize; ++c)
    for (int r = 0; r < GridSize; ++r)
      for (int s = 0; s < SeatCount; ++s) {
        const int level = PaintGrid[s][r][c];
        if (level < PendingLevel || level > 99) continue;
        // The lowest seat wins a cell finished by several in the same tick.
        for (int other = 0; other < SeatCount; ++other)
          PaintGrid[other][r][c] = other == s ? OwnedLevel : FreshLevel;
        break;
      }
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

void RebuildLinks() {
  std::memset(LinkGrid, 0, sizeof LinkGrid);
  for (int c = 0; c < GridSize; ++c)
    for (int r = 0; r < GridSize; ++r)
      for (int s = 0; s < SeatCount; ++s)
        if (PaintGrid[s][r][c] > 100) TraceLinks(s, c, r);
}

void ResolveTerritory() {
  if (leaderClaimTimer > 0) ClaimLeaderCells();
  ResolveClaims();
  RebuildLinks();
  CountScores();
}
