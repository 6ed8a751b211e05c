#include "shell/input.h"

#include "platform/kit.h"

int KeyCounters[256];
int PadCounters[PadSlots][PadInputCount];
int KeyConfig[PadSlots][ConfigSlotCount];

const int PadInputBits[PadInputCount] = {
    0x20, 0x40, 0x80, 0x10, 0x800, 0x400, 0x200, 0x100, 0x1000, 0x2000, 0x8, 0x1, 0x4, 0x2,
};

namespace {
constexpr int DefaultKeyConfig[ConfigSlotCount] = {
    PadLeft, PadUp, PadRight, PadDown, PadButton2, PadButton3, PadButton1, PadButton4, PadButton9,
};

void Count(int& counter, bool down) { counter = down ? counter + 1 : 0; }
}  // namespace

void ResetKeyConfig() {
  for (auto& row : KeyConfig)
    for (int slot = 0; slot < ConfigSlotCount; ++slot) row[slot] = DefaultKeyConfig[slot];
}

int UpdateKeyCounters() {
  char keys[256] = {};
  ReadKeyboard(keys);
  for (int i = 0; i < 256; ++i) Count(KeyCounters[i], keys[i] != 0);
  return 0;
}

int UpdatePadCounters() {
  for (int p = 0; p < PadSlots; ++p) {
    const int state = ReadPad(p + 1);
    for (int i = 0; i < PadInputCount; ++i) Count(PadCounters[p][i], (state & PadInputBits[i]) != 0);
  }
  return 0;
}

int PadSlotCounter(int pad, int slot) { return PadCounters[pad][KeyConfig[pad][slot]]; }

bool AnyDecidePressed() {
  for (int p = 0; p < PadSlots; ++p)
    if (PadSlotCounter(p, SlotDecide) == 1) return true;
  return KeyCounters[KeyZ] == 1;
}

bool AnyCancelPressed() {
  for (int p = 0; p < PadSlots; ++p)
    if (PadSlotCounter(p, SlotCancel) == 1) return true;
  return KeyCounters[KeyX] == 1;
}
