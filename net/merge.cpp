/*
 * Folds the inputs of one frame's machines into one: keys are ORed together, pads are read through
 * a table of slots. The counting by padCount here relies on each machine's pads lying at indexes
 * from 0 up, which is the form PackPads gives the local input. Merge uses the deal held for a
 * match, or makes one from the frame when none is held.
 */
#include "net/merge.h"

#include "shell/seat_keys.h"

namespace net {

namespace {

constexpr uint32_t EscBit = shell::GameKeyBit(shell::KeyEsc);

constexpr uint32_t SeatKeyBits(int seat) {
  uint32_t bits = 0;
  for (int key : shell::SeatKeys[seat])
    if (key != shell::NoKey) bits |= shell::GameKeyBit(key);
  return bits;
}

}  // namespace

PadDeal DealPads(const FrameRecord& r) {
  PadDeal deal;
  deal.held = true;
  int slot = 0;
  for (int k = 0; k < r.machines; ++k)
    if (!r.m[k].left) deal.players |= 1 << k;
  // The slot number runs on across machines: with one pad on machine 0 and two on machine 1, slot
  // 2 reads pad 1 of machine 1.
  for (int k = 0; k < r.machines; ++k)
    for (int p = 0; p < r.m[k].raw.padCount && slot < shell::PadSlots; ++p, ++slot) {
      deal.owner[slot] = k;
      deal.index[slot] = p;
    }
  return deal;
}

shell::RawInput PackPads(const shell::RawInput& local) {
  shell::RawInput out = local;
  int slot = 0;
  for (int p = 0; p < shell::PadSlots; ++p) {
    out.pads[p] = 0;
    // Pads used in slots 1 and 2 move to 0 and 1, giving padCount 2 and padSlotsUsed binary 11.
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

shell::RawInput Merge(const FrameRecord& r, const PadDeal& held, int me, bool onTitle, bool& myEsc) {
  shell::RawInput out;
  myEsc = me < r.machines && (r.m[me].raw.keys & EscBit) != 0;
  for (int k = 0; k < r.machines; ++k)
    if (!held.held || (held.players >> k & 1)) out.keys |= onTitle ? r.m[k].raw.keys & ~EscBit : r.m[k].raw.keys;
  const PadDeal deal = held.held ? held : DealPads(r);
  for (int slot = 0; slot < shell::PadSlots; ++slot) {
    const int k = deal.owner[slot];
    // A held slot whose machine now has fewer pads stays empty; later slots keep their places.
    if (k < 0 || k >= r.machines || deal.index[slot] >= r.m[k].raw.padCount) continue;
    out.pads[slot] = r.m[k].raw.pads[deal.index[slot]];
    out.padSlotsUsed |= static_cast<uint8_t>(1 << slot);
    ++out.padCount;
  }
  return out;
}

void NoteWhoPlays(const FrameRecord& r, const PadDeal& deal, int playedBy[shell::PadSlots]) {
  for (int seat = 0; seat < shell::PadSlots; ++seat) {
    const int k = deal.owner[seat];
    if (k >= 0 && k < r.machines && deal.index[seat] < r.m[k].raw.padCount && r.m[k].raw.pads[deal.index[seat]] != 0)
      playedBy[seat] |= 1 << k;
    for (int j = 0; j < r.machines; ++j)
      if ((deal.players >> j & 1) && (r.m[j].raw.keys & SeatKeyBits(seat))) playedBy[seat] |= 1 << j;
  }
}

}  // namespace net
