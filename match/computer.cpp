#include "match/computer.h"

#include <cmath>

#include "match/nearest.h"
#include "match/units.h"

namespace match {

namespace {

// At `speed` straight toward the cell's centre; still when already on it.
Point Steer(const PlayerSlot& slot, Cell cell, float speed) {
  const Point target = CellCentre(cell.column, cell.row);
  const float ex = target.x - slot.leaderX;
  const float ey = target.y - slot.leaderY;
  const float length = std::sqrt(SquaredDistance(slot.leaderX, slot.leaderY, target.x, target.y));
  if (length == 0.0f) return {0.0f, 0.0f};
  return {speed * ex / length, speed * ey / length};
}

bool HasReserve(const PlayerSlot& slot) {
  for (const Unit& u : slot.units)
    if (u.hp > 0 && u.state == UnitState::Reserve) return true;
  return false;
}

// Where a strong leader waits for an announced leader claim: the cell nearest its
// nearest base that it does not own and that holds no base. Standing still when close.
Point WaitForClaim(const Match& m, int seat, float speed) {
  const PlayerSlot& slot = m.players[seat];
  const auto& own = m.paintGrid[seat];
  Cell base{};
  if (!NearestCell(slot.leaderX, slot.leaderY, [&](int c, int r) { return IsBase(own[r][c]); }, base))
    return {0.0f, 0.0f};
  const Point from = CellCentre(base.column, base.row);
  Cell wait{};
  if (!NearestCell(from.x, from.y, [&](int c, int r) { return own[r][c] < 0 && !BaseAt(m, {c, r}); }, wait))
    return {0.0f, 0.0f};
  const Point centre = CellCentre(wait.column, wait.row);
  if (SquaredDistance(slot.leaderX, slot.leaderY, centre.x, centre.y) < ArrivalRadiusSquared) return {0.0f, 0.0f};
  return Steer(slot, wait, speed);
}

}  // namespace

Point ComputerStep(Match& m, int seat, float speed, int own) {
  ComState& com = m.comStates[seat];
  const PlayerSlot& slot = m.players[seat];
  const auto& layer = m.paintGrid[seat];
  const bool walks = com.level == ComLevel::Normal || com.level == ComLevel::Strong;
  const bool strong = com.level == ComLevel::Strong;
  com.deployRequest = 0;
  com.gatherRequest = 0;
  com.recallRequest = 0;
  Point velocity = {0.0f, 0.0f};

  if (walks && !IsBase(own)) {
    Cell base{};
    if (NearestCell(slot.leaderX, slot.leaderY, [&](int c, int r) { return IsBase(layer[r][c]); }, base))
      velocity = Steer(slot, base, speed);
  }

  if (strong && (m.eventType == LeaderClaim || m.leaderClaimTimer > 0)) {
    if (m.leaderClaimTimer > 0) {
      Cell unowned{};
      if (NearestCell(slot.leaderX, slot.leaderY, [&](int c, int r) { return !Holds(layer[r][c]); }, unowned))
        velocity = Steer(slot, unowned, speed);
    } else {
      velocity = WaitForClaim(m, seat, speed);
    }
  }

  const bool standing = velocity.x == 0.0f && velocity.y == 0.0f;
  if (com.deployCooldown == 0 && HasReserve(slot) && (com.level == ComLevel::Weak || standing)) {
    com.deployRequest = 1;
    com.deployCooldown = DeployInterval;
  }
  if (!standing && strong && m.eventType != LeaderClaim) com.gatherRequest = 1;
  // Units out on the field when the cells shuffle end up stranded; call them home.
  if (m.eventType == Shuffle && walks) {
    com.recallRequest = 1;
    com.deployRequest = 0;
  }
  if (com.deployCooldown > 0) --com.deployCooldown;
  return velocity;
}

}  // namespace match
