// The fixed keyboard keys of each seat, by ConfigSlot: seats 3 and 4 (indices 2 and 3)
// play from the keyboard too; seats 1 and 2 have none. Read by the match scene, the
// entry screen (join and leave) and the finish tally.
#pragma once

#include "shell/input.h"

namespace shell {

constexpr int NoKey = -1;
constexpr int SeatKeys[PadSlots][ConfigSlotCount] = {
    {NoKey, NoKey, NoKey, NoKey, NoKey, NoKey, NoKey, NoKey, NoKey},
    {NoKey, NoKey, NoKey, NoKey, NoKey, NoKey, NoKey, NoKey, NoKey},
    {KeyF, KeyT, KeyH, KeyG, KeyA, KeyS, KeyQ, KeyW, NoKey},
    {KeyLeft, KeyUp, KeyRight, KeyDown, KeyComma, KeyPeriod, KeyK, KeyL, NoKey},
};

// The hold counter of a seat's key for a slot; 0 where the seat has none.
inline int SeatKeyCounter(const Input& input, int seat, int slot) {
  const int key = SeatKeys[seat][slot];
  return key == NoKey ? 0 : input.keyCounters[key];
}

}  // namespace shell
