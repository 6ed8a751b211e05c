#include "match/computer.h"

#include <cmath>

#include "match/nearest.h"

namespace {

constexpr int BaseThreshold = 500;

bool Steer(const PlayerSlot& slot, Cell cell, float speed, Point& velocity) {
  const Point target = CellCentre(cell.column, cell.row);
  const float ex = target.x - slot.leaderX;
  const float ey = target.y - slot.leaderY;
  const float length = std::sqrt(SquaredDistance(slot.leaderX, slot.leaderY, target.x, target.y));
  if (length == 0.0f) {
    velocity = {0.0f, 0.0f};
    return false;
  }
  velocity = {speed * ex / length, speed * ey / length};
  return true;
}

bool HasReserve(const PlayerSlot& slot) {
  for (const Unit& u : slot.units)
    if (u.hp > 0 && u.state == Reserve) return true;
  return false;
}

bool NoBaseAt(int column, int row) {
  for (int s = 0; s < SeatCount; ++s)
    if (PaintGrid[s][row][column] >= BaseThreshold) return false;
  return true;
}

// Where a strong leader waits for an announced leader claim: the cell nearest its
// nearest base that it does not own and that holds no base. Standing still when close.
Point WaitForClaim(int seat, float speed) {
  const PlayerSlot& slot = Players[seat];
  const auto& own = PaintGrid[seat];
  Cell base{};
  if (!NearestCell(slot.leaderX, slot.leaderY, [&](int c, int r) { return own[r][c] >= BaseThreshold; }, base))
    return {0.0f, 0.0f};
  const Point from = CellCentre(base.column, base.row);
  Cell wait{};
  if (!NearestCell(from.x, from.y, [&](int c, int r) { return own[r][c] < 0 && NoBaseAt(c, r); }, wait))
    return {0.0f, 0.0f};
  Point velocity;
  Steer(slot, wait, speed, velocity);
  const Point centre = CellCentre(wait.column, wait.row);
  if (SquaredDistance(slot.leaderX, slot.leaderY, centre.x, centre.y) < 9.765625f) velocity = {0.0f, 0.0f};
  return velocity;
}

}  // namespace

Point ComputerStep(int seat, float speed, int own) {
  ComState& com = ComStates[seat];
  const PlayerSlot& slot = Players[seat];
  const auto& layer = PaintGrid[seat];
  com.deployRequest = 0;
  com.gatherRequest = 0;
  com.recallRequest = 0;
  Point velocity = {0.0f, 0.0f};

  if ((com.level == 1 || com.level == 2) && own < BaseThreshold) {
    Cell base{};
    if (NearestCell(slot.leaderX, slot.leaderY, [&](int c, int r) { return layer[r][c] >= BaseThreshold; }, base))
      Steer(slot, base, speed, velocity);
  }

  if (com.level == 2 && (eventType == 4 || leaderClaimTimer > 0)) {
    if (leaderClaimTimer > 0) {
      Cell unowned{};
      if (NearestCell(slot.leaderX, slot.leaderY, [&](int c, int r) { return layer[r][c] <= 0; }, unowned))
        Steer(slot, unowned, speed, velocity);
    } else {
      velocity = WaitForClaim(seat, speed);
    }
  }

  const bool standing = velocity.x == 0.0f && velocity.y == 0.0f;
  if (com.deployCooldown == 0 && HasReserve(slot) && (com.level == 0 || standing)) {
    com.deployRequest = 1;
    com.deployCooldown = DeployInterval;
  }
  if (!standing && com.level == 2 && eventType != 4) com.gatherRequest = 1;
  // Units out on the field when the cells shuffle end up stranded; call them home.
  if (eventType == 1 && (com.level == 1 || com.level == 2)) {
    com.recallRequest = 1;
    com.deployRequest = 0;
  }
  if (com.deployCooldown > 0) --com.deployCooldown;
  return velocity;
}
