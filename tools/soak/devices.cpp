/*
 * Keeps a model of the keyboard and the virtual pads, sends the kit only what changes, and works
 * out from the model what the game should read. Around a pass that reads the devices, SeatPads
 * comes first, ExpectedInput describes the result, and NoteDevicesRead follows, after which
 * HoldPad may move newly plugged pads.
 */
#include "tools/soak/devices.h"

#include <algorithm>

#include "platform/kit.h"
#include "platform/kit_test.h"

namespace soak {

using namespace shell;

namespace {
// The kit's device button each game pad input 0..9 sits on (west, south, east, north,
// shoulders, triggers, back, start in the kit's order).
constexpr int DeviceButtonOf[10] = {1, 2, 3, 0, 7, 6, 5, 4, 8, 9};

// A stick can point only one way on an axis: left wins over right, up over down.
uint32_t Reachable(uint32_t inputs) {
  inputs &= (1u << PadInputCount) - 1;
  // Left and right asked for together leave left alone, which is also what AxisValue would pick.
  if (inputs & (1u << PadLeft)) inputs &= ~(1u << PadRight);
  if (inputs & (1u << PadUp)) inputs &= ~(1u << PadDown);
  return inputs;
}

int AxisValue(uint32_t held, int negative, int positive) {
  if (held & (1u << negative)) return -32768;
  if (held & (1u << positive)) return 32767;
  return 0;
}

bool SlotTaken(const Devices& d, int slot) {
  return std::any_of(d.pads.begin(), d.pads.end(), [&](const Pad& p) { return p.slot == slot; });
}
}  // namespace

void HoldKeys(Devices& d, uint32_t keys) {
  for (int i = 0; i < GameKeyCount; ++i) {
    const bool want = (keys >> i & 1u) != 0;
    if (want != ((d.keys >> i & 1u) != 0)) KitSetKey(GameKeys[i], want);
  }
  // Bits past the last game key are dropped, so the model holds only keys the kit was told about.
  d.keys = keys & ((1u << GameKeyCount) - 1);
}

void HoldPad(Devices& d, int pad, uint32_t inputs) {
  Pad& p = d.pads.at(pad);
  inputs = p.seen ? Reachable(inputs) : 0;
  // Holding 0101 and wanting 0110 gives 0011: one input to let go and one to press.
  const uint32_t changed = inputs ^ p.held;
  if (changed == 0) return;
  for (int i = 0; i < 10; ++i)
    if (changed >> i & 1u) KitSetVirtualPadButton(p.token, DeviceButtonOf[i], (inputs >> i & 1u) != 0);
  // Both directions share one write, so going from left to right sends 32767 once, with no rest
  // between.
  if (changed & ((1u << PadLeft) | (1u << PadRight))) KitSetVirtualPadAxis(p.token, 0, AxisValue(inputs, PadLeft, PadRight));
  if (changed & ((1u << PadUp) | (1u << PadDown))) KitSetVirtualPadAxis(p.token, 1, AxisValue(inputs, PadUp, PadDown));
  p.held = inputs;
}

void ReleaseAll(Devices& d) {
  HoldKeys(d, 0);
  for (std::size_t i = 0; i < d.pads.size(); ++i) HoldPad(d, static_cast<int>(i), 0);
}

void NoteDevicesRead(Devices& d) {
  for (Pad& p : d.pads) p.seen = true;
}

bool PlugPad(Devices& d) {
  const int token = KitAttachVirtualPad();
  if (token < 0) return false;
  Pad p;
  p.token = token;
  d.pads.push_back(p);
  ++d.plugged;
  return true;
}

void UnplugPad(Devices& d, int pad) {
  KitDetachVirtualPad(d.pads.at(pad).token);
  // Pads behind this one move down an index, so indexes kept from before no longer fit.
  d.pads.erase(d.pads.begin() + pad);
  ++d.unplugged;
}

void SeatPads(Devices& d) {
  for (Pad& p : d.pads)
    for (int s = 0; s < PadSlots && p.slot < 0; ++s)
      if (!SlotTaken(d, s)) p.slot = s;
}

void UnplugAll(Devices& d) {
  while (!d.pads.empty()) UnplugPad(d, static_cast<int>(d.pads.size()) - 1);
}

int PadInSlot(const Devices& d, int slot) {
  for (std::size_t i = 0; i < d.pads.size(); ++i)
    if (d.pads[i].slot == slot) return static_cast<int>(i);
  return -1;
}

RawInput ExpectedInput(const Devices& d) {
  RawInput raw;
  raw.keys = d.keys;
  for (const Pad& p : d.pads) {
    // A pad waiting for a slot is invisible to the game and is not counted either.
    if (p.slot < 0) continue;
    ++raw.padCount;
    raw.padSlotsUsed |= static_cast<uint8_t>(1u << p.slot);
    for (int i = 0; i < PadInputCount; ++i)
      if (p.held >> i & 1u) raw.pads[p.slot] |= PadInputBits[i];
  }
  return raw;
}

}  // namespace soak
