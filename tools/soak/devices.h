// The keyboard and the virtual pads as the soak holds them, and what the game must read
// back from them: which keys are down, which pad sits in which slot and what it holds.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/input.h"

namespace soak {

struct Pad {
  int token = -1;
  int slot = -1;       // 0..3; -1 until the game reads the devices, or while four others hold every slot
  uint32_t held = 0;   // bit i: PadInput i is down
  bool seen = false;   // the game has read the devices since it was plugged
};

struct Devices {
  uint32_t keys = 0;          // bit i: shell::GameKeys[i] is down
  std::vector<Pad> pads;      // in the order they were plugged
  long plugged = 0;
  long unplugged = 0;
};

// Keys and every pad's inputs down as asked; only what changed goes to the kit.
void HoldKeys(Devices& d, uint32_t keys);
void HoldPad(Devices& d, int pad, uint32_t inputs);
void ReleaseAll(Devices& d);

// After a pass read the devices. A pad is touched only once it has been seen: SDL
// keeps a trigger held while a pad arrives at rest until it moves again.
void NoteDevicesRead(Devices& d);
// False when the kit gave no pad.
bool PlugPad(Devices& d);
void UnplugPad(Devices& d, int pad);
void UnplugAll(Devices& d);
// Before a pass reads the devices: every pad without a slot takes the first free one,
// in the order they were plugged, once the pads unplugged since the last read are gone.
void SeatPads(Devices& d);
// The pad in a slot, or -1.
int PadInSlot(const Devices& d, int slot);

// What ReadPassInput must return for what is held now.
shell::RawInput ExpectedInput(const Devices& d);

}  // namespace soak
