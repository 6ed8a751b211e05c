/*
 * Turns held keys, or the velocity from ComputerStep, into leader movement, then carries out the
 * unit commands. UpdateLeaders moves every leader before it runs a command, so units go out from
 * or gather at the new positions, and the requests ComputerStep leaves in comStates are this
 * frame's when RunCommands reads them.
 */
#include "match/leaders.h"

#include <cmath>

#include "match/computer.h"
#include "match/nearest.h"

namespace match {

namespace {

void MoveLeader(Match& m, int s, const SeatCommand& command) {
  PlayerSlot& slot = m.players[s];
  if (InPlay(slot)) {
    const Cell cell = CellOf(slot.leaderX, slot.leaderY);
    const float speed = TerrainSpeed(m, s, cell);
    const int own = m.paintGrid[s][cell.row][cell.column];
    float dx = 0.0f;
    float dy = 0.0f;
    if (slot.participation == Participation::Human) {
      // Later tests overwrite earlier ones: with left and right both held the leader goes right,
      // with up and down both held it goes down.
      if (command.left) dx = -speed;
      if (command.right) dx = speed;
      if (command.up) dy = -speed;
      if (command.down) dy = speed;
    } else if (slot.participation == Participation::Computer) {
      const Point v = ComputerStep(m, s, speed, own);
      dx = v.x;
      dy = v.y;
    }
    if (dx != 0.0f || dy != 0.0f) {
      // Every move, straight or diagonal, has the length of the speed.
      const float len = std::sqrt(dx * dx + dy * dy);
      // At speed 2 a diagonal gives dx = dy = 2 and len about 2.83, so each axis moves about 1.41.
      slot.leaderX += speed * dx / len;
      slot.leaderY += speed * dy / len;
    }
  }
  if (slot.leaderX < ArenaLeft) slot.leaderX = ArenaLeft;
  if (slot.leaderY < ArenaTop) slot.leaderY = ArenaTop;
  if (slot.leaderX > ArenaMaxX) slot.leaderX = ArenaMaxX;
  if (slot.leaderY > ArenaMaxY) slot.leaderY = ArenaMaxY;
}

// Sends out at most one unit, the first living one in reserve with no cooldown left; with none
// ready nothing happens.
void Deploy(PlayerSlot& slot) {
  for (Unit& u : slot.units)
    if (u.hp > 0 && u.state == UnitState::Reserve && u.cooldown == 0) {
      u.x = slot.leaderX;
      u.y = slot.leaderY;
      u.state = UnitState::SeekCell;
      return;
    }
}

void Gather(PlayerSlot& slot) {
  for (Unit& u : slot.units)
    if (SquaredDistance(u.x, u.y, slot.leaderX, slot.leaderY) < GatherReachSquared) u.state = UnitState::Reserve;
}

void Recall(PlayerSlot& slot) {
  for (Unit& u : slot.units)
    if (u.state != UnitState::Reserve && u.hp > 0) u.state = UnitState::Return;
}

void RunCommands(Match& m, int s, const SeatCommand& command) {
  PlayerSlot& slot = m.players[s];
  const ComState& com = m.comStates[s];
  const bool human = InPlay(slot) && slot.participation == Participation::Human;
  // MoveLeader calls ComputerStep only for seats in play, so InPlay here keeps requests left from
  // an earlier frame from being acted on.
  const bool computer = InPlay(slot) && slot.participation == Participation::Computer;

  if ((human && command.send) || (computer && com.deployRequest)) Deploy(slot);
  if ((human && command.gather) || (computer && com.gatherRequest)) Gather(slot);
  if ((InPlay(slot) && command.recall) || (computer && com.recallRequest)) Recall(slot);
  slot.mapShown = human && command.map ? 1 : 0;
}

}  // namespace

void UpdateLeaders(Match& m, const SeatCommands& commands) {
  for (int s = 0; s < SeatCount; ++s) MoveLeader(m, s, commands[s]);
  for (int s = 0; s < SeatCount; ++s) RunCommands(m, s, commands[s]);
}

}  // namespace match
