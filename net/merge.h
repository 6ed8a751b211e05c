// The machines' inputs of one frame as the one machine they act as: the keyboards'
// game keys as one keyboard, the pads in slots by machine (the host's first).
#pragma once

#include "net/frames.h"
#include "shell/input.h"

namespace net {

// Pad slots dealt to the machines when a match starts and held for the match: slot p
// reads pad `index[p]` of machine `owner[p]` (-1: nobody's). A machine's pads beyond its
// slots do nothing until the next match, and nobody's pads move to another seat.
struct PadDeal {
  bool held = false;
  int owner[shell::PadSlots] = {-1, -1, -1, -1};
  int index[shell::PadSlots] = {};
  // The machines there when it was dealt (bit k: machine k): one that joins in the
  // middle of the match watches it, its keys doing nothing, unless it takes the place of
  // one that left.
  int players = 0;
};

template <class V>
void Describe(V& v, PadDeal& d) {
  v("held", d.held);
  v("owner", d.owner, -1, MaxMachines - 1);
  v("index", d.index, 0, (shell::PadSlots) - 1);
  v("players", d.players, 0, (1 << MaxMachines) - 1);
}

// The slots as they stand in `record`: each machine's pads in machine order.
PadDeal DealPads(const FrameRecord& record);

// This machine's input as it goes out: its pads packed into the first slots, in slot
// order, so a pad in slot 2 with slot 1 empty still plays.
shell::RawInput PackPads(const shell::RawInput& local);
// The first pad slot of `machine`'s pads in this frame.
int FirstSlot(const FrameRecord& record, int machine);
// `deal`: the slots held in a match; without one, pads fill the slots in machine order.
// `onTitle`: Esc on the title ends only the program of whoever pressed it, so nobody's
// Esc reaches the game there. `myEsc`: whether this machine's Esc is down in the frame.
shell::RawInput Merge(const FrameRecord& record, const PadDeal& deal, int me, bool onTitle, bool& myEsc);

// Adds to `playedBy` (bit k: machine k) each seat a machine's own devices pressed
// something for in the frame: its pads in the seat's dealt slot, or the seat's keys.
void NoteWhoPlays(const FrameRecord& record, const PadDeal& deal, int playedBy[shell::PadSlots]);

}  // namespace net
