/*
 * Packs the device state into a RawInput, turns that into hold counters, and answers presses from
 * the counters. TakeInput must run once per pass: a second call would lift a new press from 1 to
 * 2, and the tests for 1 would miss it.
 */
#include "shell/input.h"

#include "platform/kit.h"

namespace shell {

namespace {
void Count(int& counter, bool down) { counter = down ? counter + 1 : 0; }
}  // namespace

RawInput ReadDevices() {
  char keys[256] = {};
  ReadKeyboard(keys);
  RawInput raw;
  // Bits follow the order of GameKeys, not scan codes: KeyZ is entry 13, so it sets bit 13.
  for (int i = 0; i < GameKeyCount; ++i)
    if (keys[GameKeys[i]] != 0) raw.keys |= 1u << i;
  for (int p = 0; p < PadSlots; ++p) raw.pads[p] = ReadPad(p + 1);
  raw.padCount = PadCount();
  for (int p = 0; p < PadSlots; ++p) raw.padSlotsUsed |= static_cast<uint8_t>(IsPadConnected(p + 1) << p);
  return raw;
}

void ResetKeyConfig(Input& input) { input.keyConfig = DefaultKeyConfig(); }

void UpdateKeyCounters(Input& input, const RawInput& raw) {
  for (int i = 0; i < GameKeyCount; ++i) Count(input.keyCounters[GameKeys[i]], (raw.keys >> i & 1u) != 0);
}

void UpdatePadCounters(Input& input, const RawInput& raw) {
  for (int p = 0; p < PadSlots; ++p)
    for (int i = 0; i < PadInputCount; ++i) Count(input.padCounters[p][i], (raw.pads[p] & PadInputBits[i]) != 0);
}

void TakeInput(Input& input, const RawInput& raw) {
  UpdateKeyCounters(input, raw);
  UpdatePadCounters(input, raw);
  input.connectedPads = raw.padCount;
  input.padSlotsUsed = raw.padSlotsUsed;
}

int PadSlotCounter(const Input& input, int pad, int slot) {
  // Two lookups: by default SlotDecide maps to PadButton2, which is counter 0.
  return input.padCounters[pad][input.keyConfig[pad][slot]];
}

bool AnyDecidePressed(const Input& input) {
  for (int p = 0; p < PadSlots; ++p)
    if (PadSlotCounter(input, p, SlotDecide) == 1) return true;
  // Z is fixed; the key configuration covers pads only.
  return input.keyCounters[KeyZ] == 1;
}

bool AnyCancelPressed(const Input& input) {
  for (int p = 0; p < PadSlots; ++p)
    if (PadSlotCounter(input, p, SlotCancel) == 1) return true;
  return input.keyCounters[KeyX] == 1;
}

}  // namespace shell
