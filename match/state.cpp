#include "match/state.h"

namespace match {

float TerrainSpeed(const Match& m, int seat, Cell cell) {
  if (Holds(m.paintGrid[seat][cell.row][cell.column])) return 2.5f;
  for (const auto& layer : m.paintGrid)
    if (Holds(layer[cell.row][cell.column])) return 0.25f;
  return 0.8f;
}

namespace {

bool InArena(float x, float y) { return x >= ArenaLeft && x <= ArenaMaxX && y >= ArenaTop && y <= ArenaMaxY; }

}  // namespace

bool HoldsTogether(const Match& m) {
  for (const PlayerSlot& slot : m.players) {
    // A seat with life is in play as soon as it is handed to a player or the computer.
    if (slot.life <= 0) continue;
    if (!InArena(slot.leaderX, slot.leaderY)) return false;
    for (const Unit& u : slot.units)
      if (u.hp > 0 && !InArena(u.x, u.y)) return false;
  }
  // New bases are drawn at random until they land on a cell without one.
  int free = 0;
  for (int r = 0; r < GridSize; ++r)
    for (int c = 0; c < GridSize; ++c) free += !BaseAt(m, {c, r});
  return free >= SeatCount;
}

}  // namespace match
