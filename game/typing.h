// What this machine's keyboard and pads do beyond the game's keys, for the online
// screen: characters typed or pasted for a code or a coordinator, Return, Backspace,
// and the key and button that open the screen.
#pragma once

#include <array>
#include <string>

#include "shell/input.h"

namespace game {

struct Typing {
  std::string typed;  // letters upper case, digits, '.', '-', ':'
  bool backspace = false, enter = false;
  bool online = false;  // the O key or a pad's Start
};

// The keys and pads as the last pass left them: only presses count.
struct KeysTyped {
  std::array<char, 256> keysBefore{};
  int padsBefore[shell::PadSlots] = {};
};

// What was pressed this pass, from the keyboard and `raw`'s pads. Scan codes are places
// on the keyboard: the characters are those of a US layout.
Typing ReadTyping(KeysTyped& keys, const shell::RawInput& raw);

}  // namespace game
