#include "match/state.h"

#include <cstring>

int PaintGrid[SeatCount][GridSize][GridSize];
uint8_t LinkGrid[SeatCount][GridSize][GridSize];
int scores[SeatCount];
PlayerSlot Players[SeatCount];
ComState ComStates[SeatCount];

int matchFrame;
int eventType;
int rushTimer;
int leaderClaimTimer;
int noticeX = 1280;
int noticeIndex = -1;

MatchSettingsRecord MatchSettings = {10800, 1, 1};

void ResetMatchState() {
  std::memset(PaintGrid, 0, sizeof PaintGrid);
  std::memset(LinkGrid, 0, sizeof LinkGrid);
  std::memset(scores, 0, sizeof scores);
  std::memset(Players, 0, sizeof Players);
  std::memset(ComStates, 0, sizeof ComStates);
  matchFrame = 0;
  eventType = 0;
  rushTimer = 0;
  leaderClaimTimer = 0;
  noticeX = 1280;
  noticeIndex = -1;
}
