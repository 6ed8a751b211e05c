#include "match/state.h"

namespace match {

float TerrainSpeed(const Match& m, int seat, Cell cell) {
  if (Holds(m.paintGrid[seat][cell.row][cell.column])) return 2.5f;
  for (const auto& layer : m.paintGrid)
    if (Holds(layer[cell.row][cell.column])) return 0.25f;
  return 0.8f;
}

}  // namespace match
