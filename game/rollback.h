// The session's requests carried out: a game kept before each frame played ahead on
// predicted input, put back when a prediction was wrong; frames played and played again
// on the input the session hands out, heard once however often they are played.
#pragma once

#include "game/online_state.h"
#include "game/state.h"
#include "net/requests.h"
#include "shell/assets.h"

namespace game {

// Carries out one of the session's requests; for an Advance, whether the frame was
// played (see net::Answer).
bool PlayRequest(Online& online, Game& game, const shell::Assets& assets, const net::Request& request);

}  // namespace game
