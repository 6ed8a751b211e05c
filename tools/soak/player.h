// The soak's player: in phases of purposeful play (a match to its tally, the options,
// the key configuration) and of mashing, it chooses what is held down each pass that
// reads input. It reads the game as a player reads the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/state.h"
#include "tools/soak/devices.h"
#include "tools/soak/rng.h"

namespace soak {

enum class Phase { Mash, PlayMatch, ShortenMatches, ConfigureKeys };
constexpr int PhaseCount = 4;

struct Player {
  Rng rng;
  Phase phase = Phase::PlayMatch;
  long phaseLeft = 0;       // passes before the phase gives up
  bool goalSeen = false;    // the phase's screen was reached; done once back on the title
  int titleTarget = 0;      // the title menu entry the phase walks to
  int timeTarget = 3600;    // the time limit the options phase sets
  int jumpAt = -1;          // the match frame at which the clock jumps to its end, or -1
  int escOneIn = 4000;      // a random Esc, once in this many passes that read input
  bool jumps = true;        // the clock may jump; a recording holds only input, so not there
  // A recorded run opens with a tour, so that one recording reaches every screen:
  // matches set to two minutes (an event strikes only with a minute still to play), a
  // pad set up, then a match to its tally against a computer of each strength.
  int tourStep = -1;        // the tour's next phase, or -1 when there is none
  bool everyStrength = false;
  long phasesRun[PhaseCount] = {};
};

// What the player holds for one pass, and whether the match clock jumps to one frame
// before its limit (as a test would, to reach the tally quickly).
struct Intent {
  uint32_t keys = 0;
  std::vector<uint32_t> pads;  // one per pad of Devices, in its order
  bool jumpClock = false;
  bool wantsPad = false;       // the phase needs a pad and has none
};

// `recording`: the clock never jumps and the run opens with the tour.
void StartPlayer(Player& p, uint64_t seed, int escOneIn, bool recording);
// Called before each pass that reads input.
Intent ChooseInput(Player& p, const game::Game& g, const Devices& d);

}  // namespace soak
