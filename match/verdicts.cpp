/*
 * Finds the best score afresh for each winner test; if nobody scored, every seat taking part wins.
 */
#include "match/verdicts.h"

namespace match {

int BestScore(const Match& m) {
  int best = 0;
  for (int s = 0; s < SeatCount; ++s)
    if (TakesPart(m.players[s]) && m.scores[s] > best) best = m.scores[s];
  return best;
}

bool IsWinner(const Match& m, int seat) { return TakesPart(m.players[seat]) && m.scores[seat] == BestScore(m); }

}  // namespace match
