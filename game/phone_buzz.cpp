#include "game/phone_buzz.h"

#include "match/verdicts.h"
#include "platform/phone_pads.h"

namespace game {

namespace {
// A cell painted over costs its seat one linked cell; more at once is a chain cut off.
constexpr int CutCells = 2;
}  // namespace

SeatMoments MomentsOf(const Game& g) {
  SeatMoments m;
  m.inMatch = g.scene == shell::Scene::Match;
  m.finished = match::Finished(g.match);
  for (int s = 0; s < match::SeatCount; ++s) {
    for (const match::Unit& u : g.match.players[s].units) m.unitsOut[s] += u.state != match::UnitState::Reserve;
    m.score[s] = g.match.scores[s];
  }
  return m;
}

std::array<phones::Buzz, match::SeatCount> BuzzesBetween(const SeatMoments& before, const SeatMoments& after,
                                                         const Game& g) {
  std::array<phones::Buzz, match::SeatCount> buzz{};
  buzz.fill(NoBuzz);
  // Only a match played on from the last pass: a new match starts its counts afresh.
  if (!before.inMatch || !after.inMatch || before.finished) return buzz;
  for (int s = 0; s < match::SeatCount; ++s) {
    if (g.match.players[s].participation != match::Participation::Human) continue;
    // The one that matters most, if several come in one pass.
    if (after.finished && match::IsWinner(g.match, s))
      buzz[s] = phones::Buzz::MatchWon;
    else if (after.finished)
      continue;
    else if (after.score[s] <= before.score[s] - CutCells)
      buzz[s] = phones::Buzz::ChainCut;
    else if (after.unitsOut[s] > before.unitsOut[s])
      buzz[s] = phones::Buzz::UnitSent;
  }
  return buzz;
}

int PadOfSeat(const Game& g, int seat, int me) {
  if (me == AtOneScreen) return seat + 1;
  const net::PadDeal& deal = g.seating.deal;
  return deal.held && deal.owner[seat] == me ? deal.index[seat] + 1 : 0;
}

FrameObserver PhoneBuzzer(const int* me) {
  return [last = SeatMoments{}, me](long, const Game& g, const shell::RawInput*, bool) mutable {
    const SeatMoments now = MomentsOf(g);
    const std::array<phones::Buzz, match::SeatCount> buzz = BuzzesBetween(last, now, g);
    for (int s = 0; s < match::SeatCount; ++s)
      if (buzz[s] != NoBuzz) KitBuzzPad(PadOfSeat(g, s, me ? *me : AtOneScreen), buzz[s]);
    last = now;
    return true;
  };
}

}  // namespace game
