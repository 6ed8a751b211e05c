/*
 * Moves the units of the seats in play through their states: seeking walks a unit to a cell,
 * painting lays strokes until the seat holds it, and then the unit seeks again. With no target
 * left it returns to its leader and waits in reserve. Target data is invalidated once at the start
 * of a pass, and DropTarget then reports each cell finished during it. Finished paint stays
 * pending until the territory pass.
 */
#include "match/units.h"

#include <cmath>

#include "match/nearest.h"

namespace match {

namespace {

bool ArrivedAt(const Unit& unit, Cell cell) {
  const Point centre = CellCentre(cell.column, cell.row);
  return SquaredDistance(unit.x, unit.y, centre.x, centre.y) < ArrivalRadiusSquared;
}

// Keeps CellOf inside the grid: x = 659 gives column 19, while 660 would give 20.
void ClampToArena(Unit& unit) {
  if (unit.x < ArenaLeft) unit.x = ArenaLeft;
  if (unit.x > ArenaMaxX) unit.x = ArenaMaxX;
  if (unit.y < ArenaTop) unit.y = ArenaTop;
  if (unit.y > ArenaMaxY) unit.y = ArenaMaxY;
}

// Two thirds of the leader's speed on the cell under the unit.
float UnitStep(const Match& m, int seat, const Unit& unit) {
  return TerrainSpeed(m, seat, CellOf(unit.x, unit.y)) / 1.5f;
}

// `step` pixels straight toward the target; may pass it by less than a step.
void StepToward(Unit& unit, float targetX, float targetY, float step) {
  // The callers test for arrival before stepping, because a distance of 0 would divide by zero
  // below.
  const float d = std::sqrt(SquaredDistance(unit.x, unit.y, targetX, targetY));
  const float ex = targetX - unit.x;
  const float ey = targetY - unit.y;
  unit.x = unit.x + step * ex / d;
  unit.y = unit.y + step * ey / d;
}

void PaintStep(Match& m, int seat, Unit& unit) {
  const Cell cell = CellOf(unit.x, unit.y);
  // Comes before the stroke because a barred level of -1000 would otherwise be painted upward.
  if (BaseAt(m, cell)) {
    unit.state = UnitState::Return;
    return;
  }
  int& level = m.paintGrid[seat][cell.row][cell.column];
  if (!Holds(level)) {
    // Thirteen strokes of 2 take a fresh cell from -25 to 1, which counts as held.
    level += unit.power;
    unit.cooldown = PaintCooldown;
  }
  if (Holds(level)) {
    unit.state = UnitState::SeekCell;
    DropTarget(m, seat, cell);
  }
  // Finished paint goes pending so this tick's territory pass hands the cell over.
  if (level == OwnedLevel) level = PendingLevel;
}

void SeekCellStep(Match& m, int seat, Unit& unit) {
  const Cell here = CellOf(unit.x, unit.y);
  if (m.paintGrid[seat][here.row][here.column] < 0 && ArrivedAt(unit, here)) {
    unit.state = UnitState::Paint;
    return;
  }
  Cell target{};
  if (!NearestTarget(m, seat, unit.x, unit.y, target)) {
    unit.state = UnitState::Return;
    return;
  }
  const Point centre = CellCentre(target.column, target.row);
  StepToward(unit, centre.x, centre.y, UnitStep(m, seat, unit));
}

void ReturnStep(const Match& m, int seat, Unit& unit) {
  const PlayerSlot& slot = m.players[seat];
  if (SquaredDistance(unit.x, unit.y, slot.leaderX, slot.leaderY) <= BackWithLeaderSquared) {
    unit.state = UnitState::Reserve;
    return;
  }
  StepToward(unit, slot.leaderX, slot.leaderY, UnitStep(m, seat, unit));
}

}  // namespace

void UpdateUnits(Match& m) {
  InvalidateTargets(m);
  for (int s = 0; s < SeatCount; ++s) {
    PlayerSlot& slot = m.players[s];
    if (!InPlay(slot)) continue;
    for (Unit& unit : slot.units) {
      if (unit.hp > 0) {
        if (unit.cooldown > 0) {
          --unit.cooldown;
          // In a rush the rest shrinks to one frame, so a unit strokes every second frame instead
          // of every 101st.
          if (m.rushTimer > 0) unit.cooldown = 0;
        } else {
          switch (unit.state) {
            case UnitState::Paint: PaintStep(m, s, unit); break;
            case UnitState::SeekCell: SeekCellStep(m, s, unit); break;
            case UnitState::Return: ReturnStep(m, s, unit); break;
            default: break;
          }
        }
      }
      ClampToArena(unit);
    }
  }
}

}  // namespace match
