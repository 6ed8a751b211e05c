// The one frame loop, owned here: playing, replaying, an online session (game/run.cpp)
// and the soak (tools/soak) are this loop with another source of input and other
// observers (recorder, hash trace, figures). A pass is game/game.h's FramePass, or, in
// an online session, what the session asks for.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "game/replay.h"
#include "game/state.h"
#include "shell/assets.h"
#include "shell/input.h"

namespace game {

struct FrameSource {
  // Before each pass: `reads` tells whether the pass reads input (a sweep reads none);
  // when it does, the input goes into `raw`, which keeps it otherwise. False ends the
  // loop before the pass.
  std::function<bool(long pass, bool reads, shell::RawInput& raw)> before;
  // Plays the pass; empty: one FramePass. An online session plays what its session asks.
  // False when the program ends.
  std::function<bool(const shell::RawInput& raw)> play;
  // After a pass that ended the program: whether the loop goes on (the soak starts the
  // program again). Empty: it ends.
  std::function<bool()> again;
};

// After each pass: its number, the input it read (null in a sweep) and whether the
// program goes on. False ends the loop.
using FrameObserver = std::function<bool(long pass, const Game& game, const shell::RawInput* read, bool goesOn)>;

// Runs passes until the source, the game or an observer ends the loop. Returns the
// passes played.
long RunFrames(Game& game, const shell::Assets& assets, const FrameSource& source,
               const std::vector<FrameObserver>& observers);

// An observer that records: the input of every pass that reads it, and the state hash
// every so many passes (not after the pass that ends the program).
FrameObserver Recorder(ReplayWriter& writer);
// An observer that keeps the state hash after every pass.
FrameObserver HashTrace(std::vector<uint64_t>& hashes);

}  // namespace game
