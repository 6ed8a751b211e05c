// One frame of a running match: leaders, units, territory, reinforcements, the
// forecast-and-event schedule and the closing sounds.
#pragma once

enum EventKind { NoEvent = 0, Shuffle = 1, Rush = 2, NewBases = 3, LeaderClaim = 4, LeaderSwap = 5 };

constexpr int FramesPerMinute = 3600;
constexpr int ReinforcementInterval = 300;
constexpr int ForecastLead = 1200;  // a forecast comes this many frames before its event
constexpr int RushFrames = 600;
constexpr int LeaderClaimFrames = 180;

// Sees matchFrame = 0 .. timeLimit - 1; the caller advances matchFrame after it.
void MatchTick();
// Applies the event in eventType.
void RunEvent();
