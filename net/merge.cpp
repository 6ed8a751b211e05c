#include "net/merge.h"

namespace net {

namespace {
constexpr uint32_t EscBit = 1u;  // GameKeys[0] is Esc
static_assert(shell::GameKeys[0] == shell::KeyEsc);
}  // namespace

int FirstSlot(const FrameRecord& r, int machine) {
  int slot = 0;
  for (int k = 0; k < machine && k < r.machines; ++k) slot += r.m[k].raw.padCount;
  return slot;
}

shell::RawInput Merge(const FrameRecord& r, int me, bool onTitle, bool& myEscOnTitle) {
  shell::RawInput out;
  myEscOnTitle = false;
  int slot = 0;
  for (int k = 0; k < r.machines; ++k) {
    const shell::RawInput& in = r.m[k].raw;
    uint32_t keys = in.keys;
    if (onTitle && (keys & EscBit)) {
      if (k == me) myEscOnTitle = true;
      keys &= ~EscBit;
    }
    out.keys |= keys;
    for (int p = 0; p < in.padCount && slot < shell::PadSlots; ++p) out.pads[slot++] = in.pads[p];
  }
  out.padCount = slot;
  return out;
}

}  // namespace net
