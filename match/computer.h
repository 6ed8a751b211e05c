// The computer opponents at three strengths. No random numbers: the same arena, units
// and event state always give the same decision.
#pragma once

#include "match/state.h"

namespace match {

// The leader's velocity for this frame; leaves the requests in m.comStates[seat].
// speed: the leader's speed on its cell; own: the seat's level there.
Point ComputerStep(Match& m, int seat, float speed, int own);

}  // namespace match
