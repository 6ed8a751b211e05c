// The session's requests carried out: a game kept before each frame played ahead on
// predicted input, put back when a prediction was wrong; frames played and played again
// on the input the session hands out, heard once however often they are played.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "game/seating.h"
#include "game/state.h"
#include "net/requests.h"
#include "shell/assets.h"

namespace game {

struct Online;

// The game kept before a frame played ahead, and the seats handed over as it was played.
struct Kept {
  uint32_t frame = 0;
  Game before;
  Handovers handovers;
};

struct Rollback {
  std::unique_ptr<Kept[]> kept = std::make_unique<Kept[]>(net::MaxRollback);  // by frame % MaxRollback
  std::unique_ptr<Game> scratch = std::make_unique<Game>();  // a screen's frame that turned out not to be repeatable goes back to it
  std::vector<std::pair<uint32_t, int>> heard;  // (frame, sound) started lately: heard once
  uint32_t confirmedEnd = 0;  // frames [.., confirmedEnd) played on confirmed input
  uint32_t playedEnd = 0;     // frames [.., playedEnd) played, predicted or not
};

// The game as it stands before the first frame not yet confirmed.
const Game& ConfirmedGame(const Rollback& rollback, const Game& game);

// Carries out one of the session's requests; for an Advance, whether the frame was
// played (see net::Answer).
bool PlayRequest(Online& online, Game& game, const shell::Assets& assets, const net::Request& request);

}  // namespace game
