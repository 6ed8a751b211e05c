// The title screen: the white fade into the attract picture, then the four-entry menu.
#pragma once

#include <cstdint>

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

// Kept for the whole run: the title continues where it was whenever it shows again.
extern uint8_t TitlePhase;
extern int TitleFrameCount;
extern int TitleCursor;
extern TitleCircle TitleCircles[TitleCircleCount];

void UpdateTitle();
