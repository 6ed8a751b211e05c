// Where a phone finds its pad page, shown on the title and the entry while phones are
// served: the address as a QR code in the corner and written out at the top.
#pragma once

#include <string>

#include "game/state.h"
#include "screens/qr_code.h"
#include "shell/assets.h"

namespace game {

struct PhoneCard {
  std::string url;  // empty: no phones served, nothing shown
  screens::QrCode code;
};

// On the title and the entry only: its lines from `line` down, below the lines already
// drawn there. Returns the next free line.
int DrawPhoneCard(const PhoneCard& card, const Game& game, const shell::Assets& assets, int line = 0);

}  // namespace game
