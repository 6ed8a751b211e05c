// One seat's orders for a frame, as the match scene reads them from the pads and keys.
#pragma once

#include "match/state.h"

namespace match {

// Human seats are steered by all of it; a computer seat decides for itself, but `recall`
// still applies to it (the keyboard's recall keys work whoever plays seats 3 and 4).
struct SeatCommand {
  bool left = false, up = false, right = false, down = false;  // held
  bool send = false;    // pressed this frame: one reserve unit goes out
  bool gather = false;  // held: units near the leader go back to reserve
  bool recall = false;  // pressed this frame: every deployed unit returns
  bool map = false;     // held: the mini-map shows
};
using SeatCommands = SeatCommand[SeatCount];

}  // namespace match
