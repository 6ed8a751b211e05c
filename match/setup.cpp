#include "match/state.h"

namespace {

struct SeatLayout {
  float leaderX, leaderY;
  Cell corner;
  Cell centre;
};

// Leader starts are not mirror images of one another; the values are the game's own.
constexpr SeatLayout Layouts[SeatCount] = {
    {193.0f, 153.0f, {0, 0}, {9, 9}},
    {623.0f, 153.0f, {19, 0}, {10, 9}},
    {193.0f, 583.0f, {0, 19}, {9, 10}},
    {623.0f, 583.0f, {19, 19}, {10, 10}},
};

void PlaceBase(int seat, Cell cell) {
  for (int s = 0; s < SeatCount; ++s)
    PaintGrid[s][cell.row][cell.column] = s == seat ? BaseLevel : BarredLevel;
}

}  // namespace

void SetUpMatch() {
  for (int s = 0; s < SeatCount; ++s) {
    Players[s].leaderX = Layouts[s].leaderX;
    Players[s].leaderY = Layouts[s].leaderY;
  }
  matchFrame = 0;
  // An abandoned match must leave no notice or event timer behind.
  noticeIndex = -1;
  noticeX = 1280;
  rushTimer = 0;
  leaderClaimTimer = 0;

  for (int s = 0; s < SeatCount; ++s) {
    PlayerSlot& slot = Players[s];
    slot.life = -1;
    slot.mapShown = 0;
    for (Unit& u : slot.units) {
      u.hp = -1;
      u.owner = -1;
      u.state = Reserve;
      u.cooldown = 0;
    }
    for (auto& row : PaintGrid[s])
      for (int& level : row) level = FreshLevel;
    if (slot.participation != Absent) {
      slot.life = 1000;
      for (int i = 0; i < 20; ++i) {
        Unit& u = slot.units[i];
        u.owner = s;
        u.power = 2;
        u.hp = 50;
        u.x = slot.leaderX;
        u.y = slot.leaderY;
      }
    }
  }

  for (int s = 0; s < SeatCount; ++s) {
    if (Players[s].participation <= 0) continue;
    const SeatLayout& at = Layouts[s];
    PlaceBase(s, at.corner);
    PlaceBase(s, at.centre);
    // The home block is the 3 x 3 block in the seat's corner.
    const int c0 = at.corner.column == 0 ? 0 : GridSize - 3;
    const int r0 = at.corner.row == 0 ? 0 : GridSize - 3;
    for (int c = c0; c < c0 + 3; ++c)
      for (int r = r0; r < r0 + 3; ++r)
        if (c != at.corner.column || r != at.corner.row) PaintGrid[s][r][c] = OwnedLevel;
  }
}

float TerrainSpeed(int seat, Cell cell) {
  if (PaintGrid[seat][cell.row][cell.column] >= 1) return 2.5f;
  for (int s = 0; s < SeatCount; ++s)
    if (PaintGrid[s][cell.row][cell.column] >= 1) return 0.25f;
  return 0.8f;
}
