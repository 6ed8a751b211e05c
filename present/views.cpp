/*
 * Paints a match frame from back to front. DrawMatchViews clips to one seat's quarter at a time
 * and draws cells, then actors, then the mini-map there, and lifts the clip for what spans the
 * quarters. Each view is placed relative to its leader, so the leader stays at the view's centre
 * and the arena moves under it. Clip, tint and blend are drawing state shared by these functions:
 * each step starts from what the last one left, so moving a step or dropping a reset changes what
 * follows.
 */
#include "present/views.h"

#include <algorithm>
#include <cmath>

#include "match/tick.h"
#include "platform/kit.h"
#include "present/seat_patterns.h"

namespace present {

using namespace match;
using shell::Assets;

const Rgb PlayerColours[4] = {{0, 0, 255}, {255, 0, 0}, {255, 255, 0}, {0, 255, 0}};

const SeatView SeatViews[4] = {
    {0, 0, 320, 240, 160.0f, 120.0f, 50, 40, 60, 20, 20, 20},
    {320, 0, 640, 240, 480.0f, 120.0f, 590, 40, 380, 20, 340, 20},
    {0, 240, 320, 480, 160.0f, 360.0f, 50, 440, 60, 260, 20, 260},
    {320, 240, 640, 480, 480.0f, 360.0f, 590, 440, 380, 260, 340, 260},
};

namespace {

unsigned Colour(Rgb c) { return MakeColor(c.r, c.g, c.b); }

// A seat's badge sits at the feet of its units and leaders, to the right.
constexpr float UnitMarkX = 7, UnitMarkY = 6;
constexpr float LeaderMarkX = 11, LeaderMarkY = 2;

void DrawNotice(const Match& m, int frame, const Assets& a) {
  if (m.noticeIndex >= 0 && m.noticeIndex < 6)
    DrawImageCentred(NoticeX(m, frame), 240, 1.0, 0, a.noticeImages[m.noticeIndex], 1, 0);
}

}  // namespace

void DrawArenaCells(const Match& m, int offX, int offY, int centreX, int centreY) {
  const unsigned white = MakeColor(255, 255, 255);
  const unsigned black = MakeColor(0, 0, 0);
  ForCellsInView(offX, offY, centreX, centreY, [&](int c, int r, int left, int top) {
    const int right = left + CellSize, bottom = top + CellSize;
    // Needed for each cell, because the outline drawn at the end of the previous cell left
    // blending off.
    SetBlend(BlendAlpha, 160);
    bool painted = false;
    for (int i = 0; i < SeatCount; ++i) {
      const int level = m.paintGrid[i][r][c];
      if (level <= 0) continue;
      painted = true;
      const unsigned colour = Colour(PlayerColours[i]);
      DrawRect(left, top, right, bottom, colour, 1);
      // Paint that is not linked stays a flat translucent square. Linked paint gains a lighter
      // outline 1 pixel in and a darker one 4 pixels in, and a base also a white core. Where
      // several seats have paint on one cell, their layers mix in seat order.
      if (m.linkGrid[i][r][c] != 1) continue;
      SetBlend(BlendAdd, 160);
      DrawRect(left + 1, top + 1, right - 1, bottom - 1, colour, 0);
      SetBlend(BlendSubtract, 160);
      DrawRect(left + 4, top + 4, right - 4, bottom - 4, colour, 0);
      if (IsBase(level)) {
        SetBlend(BlendAdd, 160);
        DrawRect(left + 5, top + 5, right - 5, bottom - 5, white, 1);
      }
      // Back to plain translucency, or the next seat's fill would be drawn with the additive or
      // subtractive blend.
      SetBlend(BlendAlpha, 160);
    }
    if (!painted) DrawRect(left, top, right, bottom, white, 1);
    SetBlend(BlendNone, 255);
    DrawRect(left, top, right, bottom, black, 0);
  });
}

void DrawViewActors(const Match& m, int frame, const Assets& a, float viewCentreX, float viewCentreY, int seat) {
  const float cx = viewCentreX, cy = viewCentreY;
  const float lx = m.players[seat].leaderX, ly = m.players[seat].leaderY;
  // Four poses of ten frames each: frame 25 shows pose 2, and frame 40 starts again at pose 0.
  const int f = (frame / 10) % 4;

  // These effects skip the reach test the actors get below; what falls outside the view is cut off
  // by the clip rectangle DrawMatchViews has set.
  if (m.leaderClaimTimer > 0) {
    const int effect = a.claimEffectImages[(m.leaderClaimTimer + 19) % shell::EffectFrames];
    for (int k = 0; k < SeatCount; ++k) {
      if (!TakesPart(m.players[k])) continue;
      DrawImageCentredF(cx + m.players[k].leaderX - lx, cy + m.players[k].leaderY - ly - 12, 0.5, 0, effect,
                        1, 0);
    }
  }

  for (int k = 0; k < SeatCount; ++k) {
    if (!InPlay(m.players[k])) continue;
    for (const Unit& u : m.players[k].units) {
      // The image and badge follow the unit's owner, not the list the unit stands in, so the owner
      // is range-checked before it serves as an index. Units in reserve are not drawn but counted
      // in the digits below.
      if (u.owner < 0 || u.owner >= SeatCount || u.hp <= 0 || u.state == UnitState::Reserve) continue;
      const float dx = u.x - lx, dy = u.y - ly;
      // A view reaches 160 by 120 pixels from its centre. The reach of 185 by 145 leaves a margin
      // of 25, so an actor crossing the edge is still drawn and clipped instead of vanishing at
      // once.
      if (std::fabs(dx) >= ReachX || std::fabs(dy) >= ReachY) continue;
      DrawImageCentredF(cx + dx, cy + dy, 0.8, 0, a.characterImages[u.owner][f], 1, 0);
      if (a.patterns) DrawSeatMark(a, u.owner, cx + dx + UnitMarkX, cy + dy + UnitMarkY, 1.0);
    }
  }

  for (int k = 0; k < SeatCount; ++k) {
    if (k == seat || !InPlay(m.players[k])) continue;
    const float dx = m.players[k].leaderX - lx, dy = m.players[k].leaderY - ly;
    if (std::fabs(dx) >= ReachX || std::fabs(dy) >= ReachY) continue;
    DrawImageCentredF(cx + dx, cy + dy - 12, 1.2, 0, a.characterImages[k][f], 1, 0);
    if (a.patterns) DrawSeatMark(a, k, cx + dx + LeaderMarkX, cy + dy + LeaderMarkY, 1.0);
  }

  // The viewing leader comes last and so lies over the units and the other leaders. Its offset
  // from itself is zero, hence the bare view centre.
  DrawImageCentredF(cx, cy - 12, 1.2, 0, a.characterImages[seat][f], 1, 0);
  if (a.patterns) DrawSeatMark(a, seat, cx + LeaderMarkX, cy + LeaderMarkY, 1.0);

  // Two digits are shown, with a leading zero: 7 reads 07, and 105 would read 05.
  int reserve = 0;
  for (const Unit& u : m.players[seat].units)
    if (u.owner >= 0 && u.hp > 0 && u.state == UnitState::Reserve) ++reserve;
  const int digitY = static_cast<int>(cy - 30);
  DrawImageCentred(static_cast<int>(cx - 7), digitY, 1.0, 0, a.smallDigitImages[reserve / 10 % 10], 1, 0);
  DrawImageCentred(static_cast<int>(cx + 7), digitY, 1.0, 0, a.smallDigitImages[reserve % 10], 1, 0);
}

void DrawMiniMap(const Match& m, int x, int y) {
  const unsigned white = MakeColor(255, 255, 255);
  SetBlend(BlendAlpha, 120);
  // The rectangle covers the whole screen and relies on the caller's clip to darken one view
  // alone.
  DrawRect(0, 0, 640, 480, MakeColor(0, 0, 0), 1);
  SetBlend(BlendNone, 255);
  for (int c = 0; c < GridSize; ++c) {
    for (int r = 0; r < GridSize; ++r) {
      const int left = x + 10 * c, top = y + 10 * r;
      const int right = left + 9, bottom = top + 9;
      SetBlend(BlendAlpha, 160);
      bool painted = false;
      for (int i = 0; i < SeatCount; ++i) {
        const int level = m.paintGrid[i][r][c];
        if (level <= 0) continue;
        painted = true;
        const unsigned colour = Colour(PlayerColours[i]);
        DrawRect(left, top, right, bottom, colour, 1);
        if (m.linkGrid[i][r][c] != 1) continue;
        SetBlend(BlendAdd, 160);
        DrawRect(left, top, right, bottom, colour, 1);
        SetBlend(BlendSubtract, 160);
        DrawRect(left + 2, top + 2, left + 7, top + 7, colour, 0);
        if (IsBase(level)) {
          SetBlend(BlendAdd, 160);
          DrawRect(left + 3, top + 3, left + 6, top + 6, white, 1);
        }
        SetBlend(BlendAlpha, 160);
      }
      if (!painted) DrawRect(left, top, right, bottom, white, 1);
    }
  }
  SetBlend(BlendNone, 255);
}

void DrawDividingLines() {
  const unsigned black = MakeColor(0, 0, 0), frame = Colour(FrameColour);
  DrawSegment(320, 0, 320, 480, black, 7);
  DrawSegment(0, 240, 640, 240, black, 7);
  DrawSegment(320, 0, 320, 480, frame, 1);
  DrawSegment(0, 240, 640, 240, frame, 1);
}

// Adding 59 before dividing rounds up to whole seconds, and minutes use the same sum so that both
// digits turn together. 61 frames left give 120 / 60 = 2 seconds; 3540 give 0:59, and 3541 give
// 3600 / 3600 = 1 minute and 0 seconds. The display thus reaches 0:00 only when no frame is left.
TimerReading ReadTimer(int framesLeft) {
  // A match never runs past its limit, but a negative count must not index below frame 0.
  const int left = std::max(framesLeft, 0);
  const int seconds = (left + 59) / 60;
  const int minutes = (left + 59) / 3600;
  return {minutes >= 10 ? minutes / 10 % 10 : -1, minutes % 10, seconds % 60 / 10, seconds % 60 % 10};
}

void DrawTimerBox(const Match& m, int frame, const Assets& a) {
  SetBlend(BlendNone, 255);
  DrawRect(282, 222, 358, 258, MakeColor(0, 0, 0), 1);
  DrawRect(285, 225, 355, 255, MakeColor(255, 255, 255), 1);
  DrawRect(285, 225, 355, 255, Colour(FrameColour), 0);
  const TimerReading t = ReadTimer(m.settings.timeLimit - frame);
  // The -1 for no tens digit must be caught here, before it is used as an index.
  if (t.minuteTens >= 0) DrawImageCentred(292, 240, 0.6, 0, a.digitImages[t.minuteTens], 1, 0);
  DrawImageCentred(306, 240, 0.6, 0, a.digitImages[t.minuteUnits], 1, 0);
  DrawImageCentred(317, 240, 0.6, 0, a.digitImages[10], 1, 0);
  DrawImageCentred(334, 240, 0.6, 0, a.digitImages[t.secondTens], 1, 0);
  DrawImageCentred(348, 240, 0.6, 0, a.digitImages[t.secondUnits], 1, 0);
}

void DrawMatchViews(const Match& m, int frame, const Assets& a) {
  SetClip(0, 0, 640, 480);  // whatever the screen before left behind
  SetTint(190, 190, 190);
  DrawImageCentred(320, 240, 1.0, 0, a.topImage, 1, 0);
  SetTint(255, 255, 255);

  for (int seat = 0; seat < SeatCount; ++seat) {
    const SeatView& v = SeatViews[seat];
    SetClip(v.x1, v.y1, v.x2, v.y2);
    // A seat that takes no part gets no camera view; its darkened quarter holds the mini-map
    // throughout, whatever mapShown says.
    if (!TakesPart(m.players[seat])) {
      SetBlend(BlendAlpha, 160);
      DrawRect(v.x1, v.y1, v.x2, v.y2, MakeColor(0, 0, 0), 1);
      SetBlend(BlendNone, 255);
      DrawMiniMap(m, v.absentMapX, v.absentMapY);
      if (a.patterns) DrawMapPatterns(m, a, v.absentMapX, v.absentMapY);
      continue;
    }
    const float lx = m.players[seat].leaderX, ly = m.players[seat].leaderY;
    // The offset turns arena positions into screen positions. For seat 1, centred at (480, 120), a
    // leader at (500, 300) gives (20, 180), so ground at arena x 500 lands on screen x 480. Cells
    // use this whole-pixel offset, while actors are placed from the float distance to the leader.
    const int offX = static_cast<int>(lx - v.centreX), offY = static_cast<int>(ly - v.centreY);
    DrawArenaCells(m, offX, offY, static_cast<int>(lx), static_cast<int>(ly));
    // Drawn between cells and actors, so the shapes cover the paint but not the units and leaders.
    if (a.patterns) DrawCellPatterns(m, a, offX, offY, static_cast<int>(lx), static_cast<int>(ly));
    // Seat 1's sign lies under the actors; the others' over them.
    if (seat == 1) DrawImageCentred(v.signX, v.signY, 0.45, 0, a.playerSignImages[seat], 1, 0);
    DrawViewActors(m, frame, a, v.centreX, v.centreY, seat);
    if (seat != 1) DrawImageCentred(v.signX, v.signY, 0.45, 0, a.playerSignImages[seat], 1, 0);
    if (m.players[seat].mapShown == 1) {
      DrawMiniMap(m, v.heldMapX, v.heldMapY);
      if (a.patterns) DrawMapPatterns(m, a, v.heldMapX, v.heldMapY);
    }
  }

  SetClip(0, 0, 640, 480);
  DrawDividingLines();
  DrawNotice(m, frame, a);
  DrawTimerBox(m, frame, a);
}

}  // namespace present
