// Who plays which seat in an online session: part of the game, so it rolls back with it
// and travels with it to a machine that joins.
#pragma once

#include "match/state.h"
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

}  // namespace game
