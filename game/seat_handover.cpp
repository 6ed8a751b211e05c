#include "game/seat_handover.h"

#include <algorithm>

#include "game/playback.h"
#include "game/state.h"

namespace game {

namespace {

// A machine gone: the human seats its own devices played (bit s: seat s + 1). In a
// match, those its dealt pads or its keys played and nobody still here did; elsewhere
// the seats of its pads' slots.
int DepartedSeats(const Game& g, const net::FrameRecord& r, int machine) {
  int stayers = 0;
  for (int k = 0; k < r.machines; ++k)
    if (k != machine && !r.m[k].left) stayers |= 1 << k;
  int seats = 0;
  const int first = net::FirstSlot(r, machine);
  const Seating& seat = g.seating;
  for (int s = 0; s < match::SeatCount; ++s) {
    const bool its = seat.deal.held ? (seat.deal.owner[s] == machine || (seat.playedBy[s] >> machine & 1)) &&
                                          (seat.playedBy[s] & stayers) == 0
                                    : s >= first && s < first + r.m[machine].raw.padCount;
    if (its && g.match.players[s].participation == match::Participation::Human) seats |= 1 << s;
  }
  return seats;
}

}  // namespace

Handovers ApplyDepartures(Game& g, const net::FrameRecord& r) {
  Seating& seat = g.seating;
  if (seat.deal.held) net::NoteWhoPlays(r, seat.deal, seat.playedBy);
  Handovers h;
  for (int k = 0; k < r.machines; ++k) {
    if (r.m[k].left && !seat.wasLeft[k]) {
      const int seats = DepartedSeats(g, r, k);
      h.toComputer |= seats;
      if (seat.deal.held) seat.handedOver[k] = seats;
    } else if (!r.m[k].left && seat.wasLeft[k]) {
      h.back |= seat.handedOver[k] & ~h.toComputer;
      seat.handedOver[k] = 0;
    }
    seat.wasLeft[k] = r.m[k].left;
  }
  SeatsToComputer(g, h.toComputer);
  SeatsToPlayers(g, h.back);
  return h;
}

void DealForTheMatch(Game& g, const net::FrameRecord& r) {
  Seating& seat = g.seating;
  const bool inMatch = g.scene == shell::Scene::Match;
  if (inMatch == seat.deal.held) return;
  seat.deal = inMatch ? net::DealPads(r) : net::PadDeal{};
  std::fill(std::begin(seat.playedBy), std::end(seat.playedBy), 0);
  std::fill(std::begin(seat.handedOver), std::end(seat.handedOver), 0);
}

}  // namespace game
