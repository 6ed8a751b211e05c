// Who won a match: every seat taking part whose score equals the best, the largest
// score among those seats and at least 0. Several may share it; there is no draw.
#pragma once

#include "match/state.h"

namespace match {

int BestScore(const Match& m);
// False for a seat that does not take part, whatever its score.
bool IsWinner(const Match& m, int seat);

}  // namespace match
