// Hold counters for the keyboard and four joypads, and the joypad button assignment.
//
// A hold counter counts the consecutive frames an input has been held: 0 while up,
// exactly 1 on the frame it went down. The frame loop updates them once per pass from
// what the devices said (RawInput), before the scene runs; nothing else writes them.
#pragma once

#include <array>
#include <cstdint>

namespace shell {

constexpr int PadSlots = 4;
constexpr int PadInputCount = 14;
constexpr int ConfigSlotCount = 9;

// Pad inputs in counter order; the comment gives the bit of the kit's pad state word.
enum PadInput {
  PadButton2 = 0,    // 0x20
  PadButton3 = 1,    // 0x40
  PadButton4 = 2,    // 0x80
  PadButton1 = 3,    // 0x10
  PadButton8 = 4,    // 0x800
  PadButton7 = 5,    // 0x400
  PadButton6 = 6,    // 0x200
  PadButton5 = 7,    // 0x100
  PadButton9 = 8,    // 0x1000
  PadButton10 = 9,   // 0x2000
  PadUp = 10,        // 0x8
  PadDown = 11,      // 0x1
  PadRight = 12,     // 0x4
  PadLeft = 13,      // 0x2
};
// Only these can be assigned on the key configuration screen.
constexpr int AssignablePadInputs = 8;

enum ConfigSlot {
  SlotLeft = 0,
  SlotUp = 1,
  SlotRight = 2,
  SlotDown = 3,
  SlotDecide = 4,
  SlotCancel = 5,
  SlotRecall = 6,
  SlotMap = 7,
  SlotSkip = 8,
};

// DirectInput scan codes of the keys the game reads.
enum ScanCode {
  KeyEsc = 0x01,
  KeyQ = 0x10, KeyW = 0x11, KeyE = 0x12, KeyR = 0x13, KeyT = 0x14,
  KeyA = 0x1E, KeyS = 0x1F, KeyF = 0x21, KeyG = 0x22, KeyH = 0x23,
  KeyK = 0x25, KeyL = 0x26,
  KeyZ = 0x2C, KeyX = 0x2D,
  KeyComma = 0x33, KeyPeriod = 0x34,
  KeyUp = 0xC8, KeyLeft = 0xCB, KeyRight = 0xCD, KeyDown = 0xD0,
};

// Every key the game reads; a key outside the list never counts.
constexpr int GameKeys[] = {KeyEsc, KeyQ, KeyW, KeyE, KeyR, KeyT, KeyA, KeyS, KeyF, KeyG, KeyH,
                            KeyK, KeyL, KeyZ, KeyX, KeyComma, KeyPeriod, KeyUp, KeyLeft, KeyRight, KeyDown};
constexpr int GameKeyCount = sizeof GameKeys / sizeof GameKeys[0];
// The key's bit in RawInput::keys; 0 for a key the game does not read.
constexpr uint32_t GameKeyBit(int scanCode) {
  for (int i = 0; i < GameKeyCount; ++i)
    if (GameKeys[i] == scanCode) return 1u << i;
  return 0;
}

// The bit of the kit's pad state word for each PadInput.
constexpr int PadInputBits[PadInputCount] = {
    0x20, 0x40, 0x80, 0x10, 0x800, 0x400, 0x200, 0x100, 0x1000, 0x2000, 0x8, 0x1, 0x4, 0x2,
};

using KeyConfigTable = std::array<std::array<int, ConfigSlotCount>, PadSlots>;
// Every pad: directions on the stick, decide on button 2, cancel 3, recall 1, map 4, skip 9.
constexpr KeyConfigTable DefaultKeyConfig() {
  constexpr std::array<int, ConfigSlotCount> pad = {PadLeft, PadUp, PadRight, PadDown, PadButton2,
                                                    PadButton3, PadButton1, PadButton4, PadButton9};
  return {pad, pad, pad, pad};
}

// What the devices said in one pass: everything the game's decisions depend on besides
// the seed, so recording these replays a session.
struct RawInput {
  uint32_t keys = 0;          // bit i: GameKeys[i] is down
  int pads[PadSlots] = {};    // the kit's state word of pads 1 to 4
  int padCount = 0;           // joypads connected
  uint8_t padSlotsUsed = 0;   // bit p: pad p + 1 has a joypad in its slot
  bool quit = false;          // the window was closed or the program asked to end
  bool operator==(const RawInput&) const = default;
};

struct Input {
  int keyCounters[256] = {};
  int padCounters[PadSlots][PadInputCount] = {};
  KeyConfigTable keyConfig = DefaultKeyConfig();
  int connectedPads = 0;
  uint8_t padSlotsUsed = 0;  // bit p: pad p + 1 is there
};

// Asks the kit: the keyboard, the four pads and their count. `quit` is left false.
RawInput ReadDevices();

void ResetKeyConfig(Input& input);
void UpdateKeyCounters(Input& input, const RawInput& raw);
void UpdatePadCounters(Input& input, const RawInput& raw);
// A pass's input taken in: both counters, and which pads are there.
void TakeInput(Input& input, const RawInput& raw);

// The counter of command `slot` for pad p (0..3).
int PadSlotCounter(const Input& input, int pad, int slot);

bool AnyDecidePressed(const Input& input);
bool AnyCancelPressed(const Input& input);

// The fields, for match/describe.h. A counter counts up while its input is held: far
// below its type's end for as long as anyone holds a key.
constexpr int LongestHold = 1 << 30;
template <class V>
void Describe(V& v, Input& in) {
  v("keyCounters", in.keyCounters, 0, LongestHold);
  v("padCounters", in.padCounters, 0, LongestHold);
  v("keyConfig", in.keyConfig, 0, PadInputCount - 1);
  v("connectedPads", in.connectedPads, 0, PadSlots);
  v("padSlotsUsed", in.padSlotsUsed, 0, (1 << PadSlots) - 1);
}

}  // namespace shell
