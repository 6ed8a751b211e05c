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

// A level the rules make: barred, paint on its way up from fresh in a unit's strokes,
// owned, pending or a base. A target cell at 0 would hold a unit on its centre with
// nowhere to step.
bool RuleLevel(int level) {
  return level == BarredLevel || level == OwnedLevel || level == PendingLevel || level == BaseLevel ||
         (level >= FreshLevel && level < 0 && (level - FreshLevel) % UnitPower == 0);
}

}  // namespace

bool HoldsTogether(const Match& m) {
  bool setUp = false;
  for (const PlayerSlot& slot : m.players) {
    for (const Unit& u : slot.units)
      if (u.hp > 0 && u.power != UnitPower) return false;
    // A seat with life is in play as soon as it is handed to a player or the computer.
    if (slot.life <= 0) continue;
    setUp = true;
    if (!InArena(slot.leaderX, slot.leaderY)) return false;
    for (const Unit& u : slot.units)
      if (u.hp > 0 && !InArena(u.x, u.y)) return false;
  }
  // Before the first match every level is 0; its set-up gives every cell one of the rules'.
  for (const auto& layer : m.paintGrid)
    for (const auto& row : layer)
      for (int level : row)
        if (!RuleLevel(level) && (setUp || level != 0)) return false;
  // New bases are drawn at random until they land on a cell without one.
  int free = 0;
  for (int r = 0; r < GridSize; ++r)
    for (int c = 0; c < GridSize; ++c) free += !BaseAt(m, {c, r});
  return free >= SeatCount;
}

}  // namespace match
