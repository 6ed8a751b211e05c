#include "match/state.h"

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
