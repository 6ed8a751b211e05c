// The program as a player starts it from the desktop: the game at one screen, and
// beside its title the online screen (the O key or a pad's Start), from which this
// machine hosts, joins or watches a session, and comes back to its own game after.
#pragma once

#include <cstdint>
#include <functional>

#include "game/online_state.h"
#include "game/phones.h"
#include "game/run_options.h"
#include "game/state.h"
#include "shell/assets.h"

namespace game {

// What a pass starts from, for a test that plays the program as a player would.
struct FrontView {
  const Game& game;
  const screens::OnlineMenuState& menu;
  bool onScreen;   // the online screen, or its panel over the game, takes the input
  Online* online;  // the session, while there is one
};
using FrontHook = std::function<void(const FrontView&)>;

// After the start-up: passes until the program ends. `beforePass`, if any, runs before
// each pass reads the devices. `phones`: the record phones are served by, if they are or
// may be (the online screen starts them); null: never.
void RunFront(Game& game, shell::Assets& assets, const RunOptions& options, Phones* phones = nullptr,
              const FrontHook& beforePass = {});

}  // namespace game
