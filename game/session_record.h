// What this machine keeps of a session's game as its frames are confirmed: its
// recording, the hashes the machines compare, and the game a joining machine is owed.
#pragma once

#include "game/online_state.h"
#include "game/seat_handover.h"
#include "net/frames.h"
#include "shell/input.h"

namespace game {

// From the game's start, or from the game as it stood when this machine joined.
void BeginSessionRecording(Online& online, const Game& game);
void CloseRecording(Online& online);
// A pass of the session's game whose input is confirmed: recorded, hashed, checked.
// `h`: the seats handed over before the pass; `after`: the game as the pass left it.
void Confirmed(Online& online, const net::FrameRecord* frame, const shell::RawInput* merged, Handovers h,
               const Game& after);

}  // namespace game
