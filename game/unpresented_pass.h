// A pass of the frame loop that presents nothing, for the recordings screen: its player
// shows a pass with its own line under it, and plays the passes it skips on the way to a
// position unheard and undrawn; summing a recording up plays it with no kit at all. The
// game comes out as FramePass leaves it, and a shown pass leaves in the back buffer the
// very picture FramePass presents.
#pragma once

#include <string>

#include "game/replay.h"
#include "game/state.h"
#include "shell/assets.h"
#include "shell/input.h"

namespace game {

enum class PassMode {
  Unseen,    // no kit call: safe on any thread; captured pictures stay as they were
  Pictured,  // drawn only where a screen keeps the picture (a capture, a sweep's start)
  Shown,     // drawn and heard
};

// As FramePass: false when the program would end there.
bool UnpresentedPass(Game& game, const shell::Assets& assets, const shell::RawInput& raw, PassMode mode);

// The game as StartPlayback makes it, with no kit call. False, with one line in
// `error`, when the saved game it starts from cannot be read.
bool StartUnseenPlayback(Game& game, const shell::Assets& assets, const Recording& recording, std::string& error);

}  // namespace game
