// Where a phone finds its pad page, shown on the title and the entry while phones are
// served: the address as a QR code in the corner and written out at the top.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/state.h"
#include "shell/assets.h"

namespace game {

struct PhoneCard {
  std::string url;               // empty: no phones served, nothing shown
  int side = 0;                  // modules along a side of the code
  std::vector<uint8_t> modules;  // side * side, row by row, 1 dark
};

// The card for `url`; a card with no modules (only the line) if the code cannot be made.
PhoneCard MakePhoneCard(const std::string& url);
// On the title and the entry only: its line at `line`, below the lines already drawn
// there. Returns the next free line.
int DrawPhoneCard(const PhoneCard& card, const Game& game, const shell::Assets& assets, int line = 0);

}  // namespace game
