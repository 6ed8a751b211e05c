// The one game of a test program, with its pictures and sounds: the kit starts once
// per program, so its tests share them and put the game back to its start between.
#pragma once

#include "game/state.h"
#include "shell/assets.h"

inline game::Game& G() {
  static game::Game* game = new game::Game();
  return *game;
}

inline shell::Assets& A() {
  static shell::Assets assets;
  return assets;
}
