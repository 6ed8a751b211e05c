// Who plays which seat in an online session: part of the game, so it rolls back with it
// and travels with it to a machine that joins.
#pragma once

#include "match/state.h"
#include "net/frames.h"
#include "net/merge.h"

namespace game {

struct Seating {
  // The pad slots held for the match, and which machines' devices played each seat in
  // it (bit k: machine k): a machine that leaves hands over only its own seats.
  net::PadDeal deal;
  int playedBy[match::SeatCount] = {};
  bool wasLeft[net::MaxMachines] = {};
  // The seats each machine gone in this match handed to the computer (bit s: seat s + 1):
  // one that takes its place takes them back.
  int handedOver[net::MaxMachines] = {};
};

template <class V>
void Describe(V& v, Seating& s) {
  v("deal", s.deal);
  v("playedBy", s.playedBy, 0, (1 << net::MaxMachines) - 1);
  v("wasLeft", s.wasLeft);
  v("handedOver", s.handedOver, 0, (1 << match::SeatCount) - 1);
}

// Seats handed over before a frame (bit s: seat s + 1).
struct Handovers {
  int toComputer = 0;  // their machine left
  int back = 0;        // a machine took the place of the one that left them
};

struct Game;

// Before a frame: who plays which seat; the seats of machines gone since the last frame
// go to the computer at normal strength, and those of a machine whose place another has
// taken go back to their players. Returns them, for the recording.
Handovers ApplyDepartures(Game& game, const net::FrameRecord& frame);
// After a frame: the pad slots are dealt as a match starts, for the whole match.
void DealForTheMatch(Game& game, const net::FrameRecord& frame);

}  // namespace game
