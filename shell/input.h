// Hold counters for the keyboard and four joypads, and the joypad button assignment.
//
// A HoldCounter counts the consecutive frames an input has been held: 0 while up,
// exactly 1 on the frame it went down. The main loop updates them once per frame,
// before the scene runs; nothing else writes them.
#pragma once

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

extern int KeyCounters[256];
extern int PadCounters[PadSlots][PadInputCount];
extern int KeyConfig[PadSlots][ConfigSlotCount];

// The bit of the kit's pad state word for each PadInput.
extern const int PadInputBits[PadInputCount];

void ResetKeyConfig();
int UpdateKeyCounters();
int UpdatePadCounters();

// The counter of command `slot` for pad p (0..3).
int PadSlotCounter(int pad, int slot);

bool AnyDecidePressed();
bool AnyCancelPressed();
