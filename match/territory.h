// Who owns each cell, which owned cells are linked to a base, and the points.
#pragma once

// Leader claims (while the event runs), claims, links and scores: once per tick.
void ResolveTerritory();
// Clears LinkGrid and traces the links of every base; does not touch scores.
void RebuildLinks();
// Marks the cell and everything 4-connected to it through the seat's owned cells.
void TraceLinks(int seat, int column, int row);
