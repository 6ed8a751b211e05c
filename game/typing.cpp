/*
 * Turns the state of the keyboard and pads into the presses of one pass, by comparing it with what
 * KeysTyped kept from the pass before. ReadTyping must run once a pass with the same KeysTyped: a
 * key held down counts once, and a press let go between two calls is not seen.
 */
#include "game/typing.h"

#include <cctype>
#include <utility>

#include "platform/clipboard.h"
#include "platform/kit.h"

namespace game {

namespace {

constexpr int KeyO = 0x18, KeyReturn = 0x1C, KeyBackspace = 0x0E, KeyV = 0x2F, KeyLeftCtrl = 0x1D,
              KeyRightCtrl = 0x9D, KeyLeftShift = 0x2A, KeyRightShift = 0x36, KeySemicolon = 0x27;
constexpr int PadStartBit = 0x2000;  // button 10, which no command can be given

// The keys as characters, for typing codes: scan codes are places on the keyboard.
constexpr std::pair<int, char> TypedKeys[] = {
    {0x02, '1'}, {0x03, '2'}, {0x04, '3'}, {0x05, '4'}, {0x06, '5'}, {0x07, '6'}, {0x08, '7'}, {0x09, '8'},
    {0x0A, '9'}, {0x0B, '0'}, {0x10, 'Q'}, {0x11, 'W'}, {0x12, 'E'}, {0x13, 'R'}, {0x14, 'T'}, {0x15, 'Y'},
    {0x16, 'U'}, {0x17, 'I'}, {0x18, 'O'}, {0x19, 'P'}, {0x1E, 'A'}, {0x1F, 'S'}, {0x20, 'D'}, {0x21, 'F'},
    {0x22, 'G'}, {0x23, 'H'}, {0x24, 'J'}, {0x25, 'K'}, {0x26, 'L'}, {0x2C, 'Z'}, {0x2D, 'X'}, {0x2E, 'C'},
    {0x2F, 'V'}, {0x30, 'B'}, {0x31, 'N'}, {0x32, 'M'}, {0x34, '.'}, {0x0C, '-'},
};

}  // namespace

Typing ReadTyping(KeysTyped& before, const shell::RawInput& raw) {
  std::array<char, 256> keys{};
  ReadKeyboard(keys.data());
  auto pressed = [&](int k) { return keys[k] && !before.keysBefore[k]; };
  Typing t;
  const bool ctrl = keys[KeyLeftCtrl] || keys[KeyRightCtrl];
  const bool shift = keys[KeyLeftShift] || keys[KeyRightShift];
  // Ctrl holds back the characters, so Ctrl+V pastes without also typing a V.
  for (auto [key, c] : TypedKeys)
    if (pressed(key) && !ctrl) t.typed += c;
  if (pressed(KeySemicolon) && shift) t.typed += ':';
  if (ctrl && pressed(KeyV)) {
    // Other characters are dropped and letters raised: "ab 1_2" is added as "AB12".
    for (char c : ClipboardText(256))
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == ':' || c == '-')
        t.typed += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  t.backspace = pressed(KeyBackspace);
  t.enter = pressed(KeyReturn);
  // The same press also types an O when Ctrl is up; the caller decides which of the two counts.
  t.online = pressed(KeyO);
  for (int p = 0; p < shell::PadSlots; ++p) {
    if ((raw.pads[p] & PadStartBit) && !(before.padsBefore[p] & PadStartBit)) t.online = true;
    before.padsBefore[p] = raw.pads[p];
  }
  // Stored last, because `pressed` reads the old keys through `before` until here.
  before.keysBefore = keys;
  return t;
}

}  // namespace game
