// Who owns each cell, which owned cells are linked to a base, and the points.
#pragma once

#include "match/state.h"

namespace match {

// Leader claims (while the event runs), claims, links and scores: once per tick. The
// links are traced again only when owned cells or bases changed since the last tracing
// (m.links).
void ResolveTerritory(Match& m);
// Clears linkGrid and traces the links of every base; does not touch scores.
void RebuildLinks(Match& m);

}  // namespace match
