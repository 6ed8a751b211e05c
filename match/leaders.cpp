#include "match/leaders.h"

#include <cmath>

#include "shell/input.h"
#include "match/computer.h"
#include "match/nearest.h"
#include "match/state.h"

namespace {

// The fixed keyboard keys of seats 3 and 4 (indices 2 and 3), by KeyConfig slot.
constexpr int NoKey = -1;
constexpr int SeatKeys[SeatCount][8] = {
    {NoKey, NoKey, NoKey, NoKey, NoKey, NoKey, NoKey, NoKey},
    {NoKey, NoKey, NoKey, NoKey, NoKey, NoKey, NoKey, NoKey},
    {KeyF, KeyT, KeyH, KeyG, KeyA, KeyS, KeyQ, KeyW},
    {KeyLeft, KeyUp, KeyRight, KeyDown, KeyComma, KeyPeriod, KeyK, KeyL},
};

int KeyCounter(int seat, int slot) {
  const int key = SeatKeys[seat][slot];
  return key == NoKey ? 0 : KeyCounters[key];
}

bool Held(int seat, int slot) { return PadSlotCounter(seat, slot) >= 1 || KeyCounter(seat, slot) >= 1; }
bool Pressed(int seat, int slot) { return PadSlotCounter(seat, slot) == 1 || KeyCounter(seat, slot) == 1; }

bool InPlay(const PlayerSlot& slot) { return slot.participation > 0 && slot.life > 0; }

void MoveLeader(int s) {
  PlayerSlot& slot = Players[s];
  if (InPlay(slot)) {
    const Cell cell = CellOf(slot.leaderX, slot.leaderY);
    const float speed = TerrainSpeed(s, cell);
    const int own = PaintGrid[s][cell.row][cell.column];
    float dx = 0.0f;
    float dy = 0.0f;
    if (slot.participation == Human) {
      if (Held(s, SlotLeft)) dx = -speed;
      if (Held(s, SlotRight)) dx = speed;
      if (Held(s, SlotUp)) dy = -speed;
      if (Held(s, SlotDown)) dy = speed;
    } else if (slot.participation == Computer) {
      const Point v = ComputerStep(s, speed, own);
      dx = v.x;
      dy = v.y;
    }
    if (dx != 0.0f || dy != 0.0f) {
      // Every move, straight or diagonal, has the length of the speed.
      const float len = std::sqrt(dx * dx + dy * dy);
      slot.leaderX += speed * dx / len;
      slot.leaderY += speed * dy / len;
    }
  }
  if (slot.leaderX < 160.0f) slot.leaderX = 160.0f;
  if (slot.leaderY < 120.0f) slot.leaderY = 120.0f;
  if (slot.leaderX > 659.0f) slot.leaderX = 659.0f;
  if (slot.leaderY > 619.0f) slot.leaderY = 619.0f;
}

void Deploy(PlayerSlot& slot) {
  for (Unit& u : slot.units)
    if (u.hp > 0 && u.state == Reserve && u.cooldown == 0) {
      u.x = slot.leaderX;
      u.y = slot.leaderY;
      u.state = SeekCell;
      return;
    }
}

void Gather(PlayerSlot& slot) {
  for (Unit& u : slot.units)
    if (SquaredDistance(u.x, u.y, slot.leaderX, slot.leaderY) < GatherReachSquared) u.state = Reserve;
}

void Recall(PlayerSlot& slot) {
  for (Unit& u : slot.units)
    if (u.state != Reserve && u.hp > 0) u.state = Return;
}

void RunCommands(int s) {
  PlayerSlot& slot = Players[s];
  const ComState& com = ComStates[s];
  const bool human = InPlay(slot) && slot.participation == Human;
  const bool computer = InPlay(slot) && slot.participation == Computer;

  if ((human && Pressed(s, SlotDecide)) || (computer && com.deployRequest)) Deploy(slot);
  if ((human && Held(s, SlotCancel)) || (computer && com.gatherRequest)) Gather(slot);
  // Q and K recall seats 3 and 4 whoever plays them.
  const bool recallKey = KeyCounter(s, SlotRecall) == 1;
  if ((human && PadSlotCounter(s, SlotRecall) == 1) || recallKey || (computer && com.recallRequest))
    Recall(slot);
  slot.mapShown = human && Held(s, SlotMap) ? 1 : 0;
}

}  // namespace

void UpdateLeaders() {
  for (int s = 0; s < SeatCount; ++s) MoveLeader(s);
  for (int s = 0; s < SeatCount; ++s) RunCommands(s);
}
