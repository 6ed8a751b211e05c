/*
 * Drives the passes: the source supplies input and plays, then the observers see the result.
 */
#include "game/frame_loop.h"

#include "game/game.h"

namespace game {

long RunFrames(Game& game, const shell::Assets& assets, const FrameSource& source,
               const std::vector<FrameObserver>& observers) {
  shell::RawInput raw;
  long pass = 0;
  for (;; ++pass) {
    const bool reads = ReadsInput(game);
    if (source.before && !source.before(pass, reads, raw)) break;
    const bool goesOn = source.play ? source.play(raw) : FramePass(game, assets, raw);
    bool more = true;
    // The call stands left of `more`, so one observer's false doesn't keep the later ones from
    // running.
    for (const FrameObserver& observe : observers) more = observe(pass, game, reads ? &raw : nullptr, goesOn) && more;
    // Passes count from 0: ending after pass 4 returns 5, while a break before pass 4 returns 4.
    if (!more || (!goesOn && !(source.again && source.again()))) return pass + 1;
  }
  return pass;
}

FrameObserver Recorder(ReplayWriter& writer) {
  // Holds the writer by reference, so the writer must outlive the observer.
  return [&writer](long pass, const Game& game, const shell::RawInput* read, bool goesOn) {
    if (!writer.file) return true;
    if (read) RecordInput(writer, pass, *read);
    if (goesOn && (pass + 1) % ReplayHashInterval == 0) RecordHash(writer, pass, GameStateHash(game));
    return true;
  };
}

FrameObserver HashTrace(std::vector<uint64_t>& hashes) {
  return [&hashes](long, const Game& game, const shell::RawInput*, bool) {
    hashes.push_back(GameStateHash(game));
    return true;
  };
}

}  // namespace game
