// What a parting of two machines' games leaves on this one: a desync report (a copy of
// the recording and a .txt, handed to the report writer), later the first fields that
// differ once the other machine's game is here. A guest that parts, is dropped and joins
// again at once could part every second: the host writes at most one report per machine
// place a minute; a later parting is said and counted, and writes nothing.
#pragma once

#include <cstdint>

#include "game/online_state.h"
#include "net/events.h"

namespace game {

// Whether a parting of the machine in `place` at `nowMs` gets a report; one that does
// is noted, one that does not is counted.
bool ReportDue(ReportTimes& times, int place, uint32_t nowMs);
// The report of a parting, when one is due: the other machine is sent this one's game
// at that frame either way.
void ReportParting(Online& online, const net::Desync& parting);
// Adds the first fields that differ to each report whose other game has come.
void NameTheDifferences(Online& online);

}  // namespace game
