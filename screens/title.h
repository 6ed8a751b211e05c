// The title screen: the white fade into the attract picture, then the four-entry menu.
#pragma once

#include <cstdint>

#include "shell/assets.h"
#include "shell/effects.h"
#include "shell/input.h"

namespace screens {

enum TitlePhaseValue { TitleIntro = 0, TitleMenu = 1 };
enum TitleEntry { EntryGameStart = 0, EntryConfig = 1, EntryOption = 2, EntryExit = 3 };
constexpr int TitleEntryCount = 4;

struct TitleCircle {
  float x;
  float y;
  float radius;
  float speed;  // pixels per frame, upwards
  int r, g, b;
};
constexpr int TitleCircleCount = 8;

// What a frame's update leaves for DrawTitle that the rest of the record no longer says:
// the phase and cursor before a decide or cancel moved them, and where the circles stood
// before they drifted. This machine's picture only; nothing next depends on it.
struct TitleShown {
  uint8_t phase = TitleIntro;
  int cursor = 0;
  float circleY[TitleCircleCount] = {};
};

// Kept for the whole run: the title continues where it was whenever it shows again.
struct TitleState {
  uint8_t titlePhase = TitleIntro;
  int titleFrameCount = 0;
  int titleCursor = 0;
  TitleCircle titleCircles[TitleCircleCount] = {
      {15, 100, 8, 1.8f, 255, 0, 0},       {490, 280, 28, 1.0f, 122, 122, 255},
      {355, 420, 16, 2.4f, 0, 255, 0},     {130, 80, 17, 1.5f, 255, 255, 0},
      {222, 330, 18, 2.0f, 122, 255, 255}, {590, 400, 24, 0.6f, 122, 255, 255},
      {85, 20, 35, 0.8f, 0, 122, 255},     {465, 370, 16, 2.2f, 122, 255, 122},
  };
  TitleShown titleShown;
};

void UpdateTitle(TitleState& title, const shell::Input& input, const shell::Assets& assets, shell::Effects& out);
// The frame UpdateTitle just played.
void DrawTitle(const TitleState& title, const shell::Input& input, const shell::Assets& assets);

// The fields, for match/describe.h. A circle drifts up by its speed and comes back in
// below the screen, so its y stays within a few radii of it.
template <class V>
void Describe(V& v, TitleCircle& c) {
  v("x", c.x, -1000, 1000);
  v("y", c.y, -1000, 1000);
  v("radius", c.radius, 0, 100);
  v("speed", c.speed, 0, 100);
  v("r", c.r, 0, 255);
  v("g", c.g, 0, 255);
  v("b", c.b, 0, 255);
}
template <class V>
void Describe(V& v, TitleShown& s) {
  v("phase", s.phase, 0, TitleMenu);
  v("cursor", s.cursor, 0, TitleEntryCount - 1);
  v("circleY", s.circleY, -1000, 1000);
}
template <class V>
void Describe(V& v, TitleState& t) {
  v("titlePhase", t.titlePhase, 0, TitleMenu);
  v("titleFrameCount", t.titleFrameCount, 0, 1 << 30);
  v("titleCursor", t.titleCursor, 0, TitleEntryCount - 1);
  v("titleCircles", t.titleCircles);
  v.Local("titleShown", t.titleShown);
}

}  // namespace screens
