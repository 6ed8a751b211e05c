// How the network tests' players play a session: the host starts the game and takes
// seat 3, the guest's pad takes seat 1, both move about in a short match, the host
// presses through the tally.
#pragma once

#include <random>

#include "game/state.h"
#include "screens/title.h"
#include "shell/input.h"

namespace netscript {

using namespace shell;

#ifdef KOLBRIN_SANITIZED
constexpr int ShortMatch = 240;  // frames: the sanitizers make every pass many times slower
#else
constexpr int ShortMatch = 600;
#endif
constexpr int LongMatch = 60 * 60 * 5;  // longer than any test waits
constexpr int DecideBit = 0x20;  // a pad's button 2
constexpr int PassesAfter = 200;  // on the title at the end, for the other to catch up

// `waiting`: the host's guest has not joined yet. `last`: the input this returned the
// pass before (a press goes down and up again).
inline RawInput Script(bool host, const game::Game& g, const RawInput& last, bool waiting, std::mt19937& rng) {
  RawInput in;
  const bool up = last.keys == 0 && last.pads[0] == 0;  // a press goes down and up again
  if (!host) in.padCount = in.padSlotsUsed = 1;
  switch (g.scene) {
    case Scene::Title:
      if (host && up && g.title.titleFrameCount >= 100 && !waiting) {
        if (g.title.titlePhase != screens::TitleMenu) in.keys = GameKeyBit(KeyZ);
        else if (g.title.titleCursor != screens::EntryGameStart) in.keys = GameKeyBit(KeyDown);
        else in.keys = GameKeyBit(KeyZ);
      }
      break;
    case Scene::Entry: {
      const bool guestSeated = g.match.players[0].participation == match::Participation::Human;
      const bool hostSeated = g.match.players[2].participation == match::Participation::Human;
      if (!host && up && !guestSeated) in.pads[0] = DecideBit;
      if (host && up && (!hostSeated || guestSeated)) in.keys = GameKeyBit(KeyA);
      break;
    }
    case Scene::Match:
      if (g.match.matchFrame < g.match.settings.timeLimit) {
        const uint32_t r = rng();
        if (!host) in.pads[0] = (r % 4 == 0) ? 0x1 << (r / 4 % 4) : (r % 16 == 1 ? DecideBit : 0);
        else in.keys = (r % 3 == 0) ? GameKeyBit(r / 3 % 2 ? KeyG : KeyH) : (r % 20 == 1 ? GameKeyBit(KeyA) : 0);
      } else if (host && up) {
        in.keys = GameKeyBit(KeyA);
      }
      break;
    default: break;
  }
  return in;
}

}  // namespace netscript
