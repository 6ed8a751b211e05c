/*
 * Brings a match record to its opening state: settings, leader positions, timers, units and
 * painted grids. Seats that take no part keep life and unit hp at -1 and get no base.
 * Participation is read here but not set, so the caller must fill it in before StartMatch.
 */
#include "match/state.h"
#include "match/territory.h"

namespace match {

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

// Each seat has its own grid, so a base is written to all of them: as a base for its owner and as
// barred for the others.
void PlaceBase(Match& m, int seat, Cell cell) {
  for (int s = 0; s < SeatCount; ++s) m.paintGrid[s][cell.row][cell.column] = s == seat ? BaseLevel : BarredLevel;
}

}  // namespace

void SetUpMatch(Match& m, const MatchSettings& settings) {
  m.settings = settings;
  for (int s = 0; s < SeatCount; ++s) {
    m.players[s].leaderX = Layouts[s].leaderX;
    m.players[s].leaderY = Layouts[s].leaderY;
  }
  m.matchFrame = 0;
  // An abandoned match must leave no notice or event timer behind.
  m.noticeIndex = -1;
  m.noticeFrame = 0;
  m.noticeShown = false;
  m.rushTimer = 0;
  m.leaderClaimTimer = 0;

  for (int s = 0; s < SeatCount; ++s) {
    PlayerSlot& slot = m.players[s];
    slot.life = -1;
    slot.mapShown = 0;
    for (Unit& u : slot.units) {
      u.hp = -1;
      u.owner = -1;
      u.state = UnitState::Reserve;
      u.cooldown = 0;
    }
    for (auto& row : m.paintGrid[s])
      for (int& level : row) level = FreshLevel;
    if (TakesPart(slot)) {
      slot.life = LeaderLife;
      for (int i = 0; i < 20; ++i) {
        Unit& u = slot.units[i];
        u.owner = s;
        u.power = UnitPower;
        u.hp = UnitHp;
        u.x = slot.leaderX;
        u.y = slot.leaderY;
      }
    }
  }

  // A second loop is needed because PlaceBase writes to every seat's grid; done in the first, a
  // later seat's FreshLevel fill would wipe the barred marks.
  for (int s = 0; s < SeatCount; ++s) {
    if (!TakesPart(m.players[s])) continue;
    const SeatLayout& at = Layouts[s];
    PlaceBase(m, s, at.corner);
    PlaceBase(m, s, at.centre);
    // The home block is the 3 x 3 block in the seat's corner.
    const int c0 = at.corner.column == 0 ? 0 : GridSize - 3;
    // With 20 cells a side, a corner at row 19 gives r0 = 17, so the block covers rows 17 to 19.
    const int r0 = at.corner.row == 0 ? 0 : GridSize - 3;
    for (int c = c0; c < c0 + 3; ++c)
      for (int r = r0; r < r0 + 3; ++r)
        if (c != at.corner.column || r != at.corner.row) m.paintGrid[s][r][c] = OwnedLevel;
  }
}

void StartMatch(Match& m, const MatchSettings& settings) {
  SetUpMatch(m, settings);
  RebuildLinks(m);
  m.eventType = -1;
}

}  // namespace match
