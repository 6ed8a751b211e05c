#include "net/merge.h"

namespace net {

namespace {
constexpr uint32_t EscBit = shell::GameKeyBit(shell::KeyEsc);
}  // namespace

shell::RawInput PackPads(const shell::RawInput& local) {
  shell::RawInput out = local;
  int slot = 0;
  for (int p = 0; p < shell::PadSlots; ++p) {
    out.pads[p] = 0;
    if (local.padSlotsUsed >> p & 1) out.pads[slot++] = local.pads[p];
  }
  out.padCount = slot;
  out.padSlotsUsed = static_cast<uint8_t>((1u << slot) - 1);
  return out;
}

int FirstSlot(const FrameRecord& r, int machine) {
  int slot = 0;
  for (int k = 0; k < machine && k < r.machines; ++k) slot += r.m[k].raw.padCount;
  return slot;
}

shell::RawInput Merge(const FrameRecord& r, int me, bool onTitle, bool& myEsc) {
  shell::RawInput out;
  myEsc = me < r.machines && (r.m[me].raw.keys & EscBit) != 0;
  int slot = 0;
  for (int k = 0; k < r.machines; ++k) {
    const shell::RawInput& in = r.m[k].raw;
    uint32_t keys = in.keys;
    if (onTitle) keys &= ~EscBit;
    out.keys |= keys;
    for (int p = 0; p < in.padCount && slot < shell::PadSlots; ++p) out.pads[slot++] = in.pads[p];
  }
  out.padCount = slot;
  out.padSlotsUsed = static_cast<uint8_t>((1u << slot) - 1);
  return out;
}

}  // namespace net
