// The machines' inputs of one frame as the one machine they act as: the keyboards'
// game keys as one keyboard, the pads in slots by machine (the host's first).
#pragma once

#include "net/session.h"
#include "shell/input.h"

namespace net {

// This machine's input as it goes out: its pads packed into the first slots, in slot
// order, so a pad in slot 2 with slot 1 empty still plays.
shell::RawInput PackPads(const shell::RawInput& local);
// The first pad slot of `machine`'s pads in this frame.
int FirstSlot(const FrameRecord& record, int machine);
// `onTitle`: Esc on the title ends only the program of whoever pressed it, so nobody's
// Esc reaches the game there. `myEsc`: whether this machine's Esc is down in the frame.
shell::RawInput Merge(const FrameRecord& record, int me, bool onTitle, bool& myEsc);

}  // namespace net
