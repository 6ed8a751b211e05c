// Each seat's shape over its cells and beside its units and leader, for players who
// cannot tell the seat colours apart. Drawn only when the machine asks for patterns,
// over what the views draw in colour.
#pragma once

#include "match/state.h"
#include "shell/assets.h"

namespace present {

// Over the cells DrawArenaCells draws with the same camera and reach.
void DrawCellPatterns(const match::Match& m, const shell::Assets& assets, int offX, int offY, int centreX,
                      int centreY);
// Over the mini-map whose top-left corner is (x, y).
void DrawMapPatterns(const match::Match& m, const shell::Assets& assets, int x, int y);
// The badge of `seat` beside an actor drawn at (x, y) with the given scale.
void DrawSeatMark(const shell::Assets& assets, int seat, float x, float y, double scale);

}  // namespace present
