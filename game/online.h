// The frame loop's side of an online session. The session (net/) decides; the game
// hears it only through its events and carries out its requests (game/rollback.h):
// frames played ahead on predicted input, back to a kept game when a prediction was
// wrong, and frames that cannot be taken back only once confirmed and shown; passes
// inside a sweep run locally as always. Each machine records what it plays, writes a
// report when the machines' games part, and plays on alone once the session is over.
#pragma once

#include <cstdint>

#include "game/online_state.h"
#include "game/state.h"
#include "shell/assets.h"
#include "shell/input.h"

namespace game {

// One pass. `local`: what this machine's devices said, read when ReadsInput(game).
// False when this program ends.
bool OnlinePass(Online& online, Game& game, const shell::Assets& assets, const shell::RawInput& local,
                uint32_t nowMs);
// Closes the recording, and waits for the desync reports to be written.
void EndOnline(Online& online);

}  // namespace game
