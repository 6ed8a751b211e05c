// Leader control: moves the four leaders, then carries out every seat's unit commands.
#pragma once

#include "match/command.h"
#include "match/state.h"

namespace match {

constexpr float GatherReachSquared = 625.0f;  // 25 px

void UpdateLeaders(Match& m, const SeatCommands& commands);

}  // namespace match
