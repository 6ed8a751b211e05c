#include "match/units.h"

#include <cmath>

#include "match/nearest.h"

namespace {

bool AnyBaseAt(Cell cell) {
  for (int s = 0; s < SeatCount; ++s)
    if (PaintGrid[s][cell.row][cell.column] > 100) return true;
  return false;
}

bool ArrivedAt(const Unit& unit, Cell cell) {
  const Point centre = CellCentre(cell.column, cell.row);
  return SquaredDistance(unit.x, unit.y, centre.x, centre.y) < ArrivalRadiusSquared;
}

void ClampToArena(Unit& unit) {
  if (unit.x < 160.0f) unit.x = 160.0f;
  if (unit.x > 659.0f) unit.x = 659.0f;
  if (unit.y < 120.0f) unit.y = 120.0f;
  if (unit.y > 619.0f) unit.y = 619.0f;
}

}  // namespace

float UnitStep(int seat, const Unit& unit) {
  return TerrainSpeed(seat, CellOf(unit.x, unit.y)) / 1.5f;
}

void StepToward(Unit& unit, float targetX, float targetY, float step) {
  const float d = std::sqrt(SquaredDistance(unit.x, unit.y, targetX, targetY));
  const float ex = targetX - unit.x;
  const float ey = targetY - unit.y;
  unit.x = unit.x + step * ex / d;
  unit.y = unit.y + step * ey / d;
}

void PaintStep(int seat, Unit& unit) {
  const Cell cell = CellOf(unit.x, unit.y);
  if (AnyBaseAt(cell)) {
    unit.state = Return;
    return;
  }
  int& level = PaintGrid[seat][cell.row][cell.column];
  if (level < 1) {
    level += unit.power;
    unit.cooldown = 100;
  }
  if (level > 0) {
    unit.state = SeekCell;
    DropTarget(seat, cell);
  }
  // Finished paint goes pending so this tick's territory pass hands the cell over.
  if (level == OwnedLevel) level = PendingLevel;
}

void SeekCellStep(int seat, Unit& unit) {
  const Cell here = CellOf(unit.x, unit.y);
  if (PaintGrid[seat][here.row][here.column] < 0 && ArrivedAt(unit, here)) {
    unit.state = Paint;
    return;
  }
  Cell target{};
  if (!NearestTarget(seat, unit.x, unit.y, target)) {
    unit.state = Return;
    return;
  }
  const Point centre = CellCentre(target.column, target.row);
  StepToward(unit, centre.x, centre.y, UnitStep(seat, unit));
}

void ReturnStep(int seat, Unit& unit) {
  const PlayerSlot& slot = Players[seat];
  if (SquaredDistance(unit.x, unit.y, slot.leaderX, slot.leaderY) <= BackWithLeaderSquared) {
    unit.state = Reserve;
    return;
  }
  StepToward(unit, slot.leaderX, slot.leaderY, UnitStep(seat, unit));
}

void UpdateUnits() {
  InvalidateTargets();
  for (int s = 0; s < SeatCount; ++s) {
    PlayerSlot& slot = Players[s];
    if (slot.participation <= 0 || slot.life <= 0) continue;
    for (Unit& unit : slot.units) {
      if (unit.hp > 0) {
        if (unit.cooldown > 0) {
          --unit.cooldown;
          if (rushTimer > 0) unit.cooldown = 0;
        } else {
          switch (unit.state) {
            case Paint: PaintStep(s, unit); break;
            case SeekCell: SeekCellStep(s, unit); break;
            case Return: ReturnStep(s, unit); break;
            default: break;
          }
        }
      }
      ClampToArena(unit);
    }
  }
}
