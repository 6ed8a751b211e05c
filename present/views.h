// One frame of a match: the dimmed background, the four seat views with their cells,
// actors and mini-maps, the dividing lines, the forecast notice and the timer box.
// Drawing only reads the match.
#pragma once

#include <cstdlib>

#include "match/state.h"
#include "shell/assets.h"

namespace present {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

extern const Rgb PlayerColours[4];
constexpr Rgb FrameColour = {100, 150, 255};  // dividing lines and the timer box

// Where each seat's quarter of the screen puts things.
struct SeatView {
  int x1, y1, x2, y2;            // view rectangle, right and bottom exclusive
  float centreX, centreY;        // the viewing leader is drawn here
  int signX, signY;
  int absentMapX, absentMapY;    // mini-map of a seat that takes no part
  int heldMapX, heldMapY;        // mini-map while the map button is held
};
extern const SeatView SeatViews[4];

// How far from its leader a view still draws cells and actors.
constexpr int ReachX = 185;
constexpr int ReachY = 145;

// Calls f(column, row, left, top) for every arena cell a view around (centreX, centreY)
// still draws; left and top: its square on screen, one pixel above the row it stands for.
template <class F>
void ForCellsInView(int offX, int offY, int centreX, int centreY, F f) {
  for (int c = 0; c < match::GridSize; ++c) {
    const int cellX = match::ArenaLeft + match::CellSize * c;
    if (std::abs(cellX - centreX) >= ReachX) continue;
    for (int r = 0; r < match::GridSize; ++r) {
      const int cellY = match::ArenaTop + match::CellSize * r;
      if (std::abs(cellY - centreY) >= ReachY) continue;
      f(c, r, cellX - offX, cellY - 1 - offY);
    }
  }
}

// `frame` is the clock the picture shows: the frame whose tick it follows (the match's
// clock has already moved on past a frame just played).
void DrawMatchViews(const match::Match& m, int frame, const shell::Assets& assets);
// offX/offY: camera offset; centreX/centreY: the viewing leader, cut to whole pixels,
// used only to skip far cells.
void DrawArenaCells(const match::Match& m, int offX, int offY, int centreX, int centreY);
void DrawViewActors(const match::Match& m, int frame, const shell::Assets& assets, float viewCentreX,
                    float viewCentreY, int seat);
// Darkens the current clip rectangle and draws the arena at 10 pixels per cell.
void DrawMiniMap(const match::Match& m, int x, int y);
// Black 7-pixel lines under 1-pixel light-blue ones; the tally draws them again.
void DrawDividingLines();
void DrawTimerBox(const match::Match& m, int frame, const shell::Assets& assets);

// The frames of the timer digits for a number of frames left: minutes and seconds
// rounded up to the next whole second. minuteTens is -1 while it is not drawn.
struct TimerReading {
  int minuteTens, minuteUnits, secondTens, secondUnits;
};
TimerReading ReadTimer(int framesLeft);

}  // namespace present
