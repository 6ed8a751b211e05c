// Nearest-cell searches. Ties go to the first cell in scan order (column 0 to 19 outer,
// row 0 to 19 inner): only a strictly smaller squared distance replaces the best.
// Distances are single precision, each axis squared separately and then added, so a
// seed replays to the same bits everywhere.
#pragma once

#include "match/state.h"

namespace match {

constexpr float NoneFound = 640000.0f;  // 800 px squared: farther than any two arena points

inline float SquaredDistance(float ax, float ay, float bx, float by) {
  const float dx = bx - ax;
  const float dy = by - ay;
  const float dx2 = dx * dx;
  const float dy2 = dy * dy;
  return dx2 + dy2;
}

// The cell nearest (x, y) among those that satisfy `qualifies(column, row)`, scanning
// every cell. False when none qualifies.
template <class Qualifies>
bool NearestCell(float x, float y, Qualifies qualifies, Cell& found) {
  float best = NoneFound;
  for (int c = 0; c < GridSize; ++c)
    for (int r = 0; r < GridSize; ++r) {
      if (!qualifies(c, r)) continue;
      const Point centre = CellCentre(c, r);
      const float d = SquaredDistance(x, y, centre.x, centre.y);
      if (d < best) {
        best = d;
        found = {c, r};
      }
    }
  return best != NoneFound;
}

// A cell the seat's units may paint: not owned by it and not another seat's base.
inline bool IsTargetLevel(int level) { return level <= 0 && !IsBarred(level); }

// The painting targets of each seat live in m.targets, one bit per row for every column,
// so NearestTarget can test a whole column at once. They are read from paintGrid on a
// seat's first search after InvalidateTargets, then kept in step by DropTarget as units
// paint. The unit pass invalidates them at its start; so must anyone who changes
// paintGrid and then searches.
void InvalidateTargets(Match& m);
void DropTarget(Match& m, int seat, Cell cell);

// The seat's target cell nearest (x, y), exactly as the plain scan picks it; the plain
// scan itself when m.plainTargetSearch is set.
bool NearestTarget(Match& m, int seat, float x, float y, Cell& found);
// The plain scan over all 400 cells of paintGrid: the reference NearestTarget must match.
bool NearestTargetScan(const Match& m, int seat, float x, float y, Cell& found);

}  // namespace match
