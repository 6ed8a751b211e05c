// Seats handed over as machines leave an online session and come back.
#pragma once

#include "game/state.h"
#include "net/frames.h"

namespace game {

// Seats handed over before a frame (bit s: seat s + 1).
struct Handovers {
  int toComputer = 0;  // their machine left
  int back = 0;        // a machine took the place of the one that left them
};

// Before a frame: who plays which seat; the seats of machines gone since the last frame
// go to the computer at normal strength, and those of a machine whose place another has
// taken go back to their players. Returns them, for the recording.
Handovers ApplyDepartures(Game& game, const net::FrameRecord& frame);
// After a frame: the pad slots are dealt as a match starts, for the whole match.
void DealForTheMatch(Game& game, const net::FrameRecord& frame);

}  // namespace game
