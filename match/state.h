// The state of a match: arena levels, links, points, seats, units, computer state,
// the match clock and the event state. Plain global records, zero at program start.
#pragma once

#include <cstdint>

constexpr int SeatCount = 4;
constexpr int GridSize = 20;
constexpr int CellSize = 25;
constexpr int ArenaLeft = 160;
constexpr int ArenaTop = 120;
constexpr int UnitsPerSeat = 50;

// Levels in a seat's layer of PaintGrid.
constexpr int BarredLevel = -1000;  // another seat's base
constexpr int FreshLevel = -25;     // not owned, nothing painted
constexpr int OwnedLevel = 1;
constexpr int PendingLevel = 2;     // painted through; the next territory pass gives it
constexpr int BaseLevel = 1000;

enum Participation { Absent = 0, Human = 1, Computer = 2 };

enum UnitState { Reserve = 0, Paint = 1, SeekCell = 2, Return = 7 };

struct Unit {
  float x;
  float y;
  int hp;
  int power;
  int owner;
  int cooldown;
  int state;
};

struct PlayerSlot {
  float leaderX;
  float leaderY;
  int participation;
  Unit units[UnitsPerSeat];
  int life;
  uint8_t mapShown;
};

struct ComState {
  uint8_t deployRequest;
  uint8_t gatherRequest;
  uint8_t recallRequest;
  int deployCooldown;
  int level;  // 0 weak, 1 normal, 2 strong
};

struct Cell {
  int column;
  int row;
};

// [seat][row][column]
extern int PaintGrid[SeatCount][GridSize][GridSize];
extern uint8_t LinkGrid[SeatCount][GridSize][GridSize];
extern int scores[SeatCount];
extern PlayerSlot Players[SeatCount];
extern ComState ComStates[SeatCount];

extern int matchFrame;
extern int eventType;
extern int rushTimer;
extern int leaderClaimTimer;
extern int noticeX;
extern int noticeIndex;

// The options the match reads (edited on the options screen).
struct MatchSettingsRecord {
  int timeLimit;    // frames, 3600..36000 in steps of 3600
  uint8_t eventsOn;
  int missRate;     // percent, 0..100
};
extern MatchSettingsRecord MatchSettings;

struct Point {
  float x;
  float y;
};

void SetUpMatch();
// The cell under a position, truncated toward zero; positions stay inside the arena.
inline Cell CellOf(float x, float y) {
  return {static_cast<int>((x - ArenaLeft) / CellSize), static_cast<int>((y - ArenaTop) / CellSize)};
}
inline Point CellCentre(int column, int row) {
  return {172.5f + 25.0f * static_cast<float>(column), 132.5f + 25.0f * static_cast<float>(row)};
}
float TerrainSpeed(int seat, Cell cell);

// Puts every match record back to its program-start value (all zero, no notice, the
// notice at its start x). Settings are left alone.
void ResetMatchState();
