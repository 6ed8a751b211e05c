// The unit pass: every unit of every seat in play paints, seeks a cell or returns.
#pragma once

#include "match/state.h"

namespace match {

constexpr float ArrivalRadiusSquared = 9.765625f;  // 3.125 px
constexpr float BackWithLeaderSquared = 400.0f;     // 20 px

// Reads the seats' target rows (see match/nearest.h) after invalidating them.
void UpdateUnits(Match& m);

}  // namespace match
