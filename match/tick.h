// One frame of a running match: leaders, units, territory, reinforcements, the
// forecast-and-event schedule; what the players should hear comes back as events.
#pragma once

#include "match/command.h"
#include "match/state.h"

namespace match {

constexpr int FramesPerMinute = 3600;
constexpr int ReinforcementInterval = 300;
constexpr int ForecastLead = 1200;  // a forecast comes this many frames before its event
constexpr int NoticeStartX = 1280;
constexpr int NoticeEventSoundX = 1100;  // the notice's sound plays as it reaches this x
constexpr int NoticeEndX = -1280;        // the notice has crossed the screen and ends
constexpr int AlarmLead = 310;           // the alarm sounds this many frames before the end

// What a frame asks the players to hear.
struct MatchEvents {
  bool crystal = false;  // the leader-claim event struck
  bool notice = false;   // the forecast notice reached its sound point
  bool alarm = false;    // 310 frames before the end
  bool finish = false;   // the last frame: the music stops, the whistle blows
};

// The tick as the rules define it: sees matchFrame = 0 .. timeLimit - 1 and leaves it.
MatchEvents MatchTick(Match& m, const SeatCommands& commands);
// A play frame: the tick, then the clock moves on one frame; a notice that has crossed
// the screen ends.
MatchEvents PlayMatchFrame(Match& m, const SeatCommands& commands);
// Applies the event in eventType; true when it was the leader claim (its sound plays).
bool RunEvent(Match& m);

// The notice's centre x at a clock value: 1280 in the frame it appears, one pixel left
// per frame after, resting at -1280; 1280 while no notice has appeared this match.
int NoticeX(const Match& m, int frame);

}  // namespace match
