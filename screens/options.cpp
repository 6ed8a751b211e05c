#include "screens/options.h"

#include <algorithm>

#include "shell/assets.h"
#include "shell/input.h"
#include "shell/scene.h"
#include "shell/wipe.h"
#include "match/state.h"
#include "platform/kit.h"
#include "screens/title.h"

int OptionsCursor = 0;

namespace {
struct OptionsLabel {
  int x;
  int y;
  const char* label;
};
constexpr OptionsLabel Items[OptionsItemCount] = {
    {70, 220, "　制限時間"},
    {70, 280, "　イベント"},
    {70, 340, "予報的中率"},
};
constexpr int MinuteFrames = 3600;

void Step(int by) {
  OptionsCursor = (OptionsCursor + by) % OptionsItemCount;
  StartSound(CursorSound, PlayOnce, 1);
}

// direction +1 raises the selected item, -1 lowers it; the sound plays even at a limit.
void Change(int direction) {
  switch (OptionsCursor) {
    case OptionTimeLimit: MatchSettings.timeLimit += direction * MinuteFrames; break;
    case OptionEvents: MatchSettings.eventsOn = direction > 0 ? 1 : 0; break;
    case OptionAccuracy: MatchSettings.missRate -= direction; break;
  }
  StartSound(CursorSound, PlayOnce, 1);
}

void HandleDirections(bool down, bool up, bool right, bool left) {
  if (down) Step(1);
  if (up) Step(2);
  if (right) Change(+1);
  if (left) Change(-1);
}

void DrawTimeLimit(int x, int y) {
  const unsigned white = MakeColor(255, 255, 255);
  const int seconds = MatchSettings.timeLimit / 60;
  DrawTextF(x + 130, y, white, "%d:%2.2d", seconds / 60, seconds % 60);
  for (int i = 0; i < MatchSettings.timeLimit / MinuteFrames; ++i)
    DrawRect(x + 200, y - 10, x + 230 + 30 * i, y + 20, MakeColor(255, 255, 100), 1);
  for (int k = 0; k < 10; ++k) DrawRect(x + 200, y - 10, x + 230 + 30 * k, y + 20, white, 0);
}

void DrawAccuracy(int x, int y) {
  const unsigned black = MakeColor(0, 0, 0);
  const unsigned green = MakeColor(0, 255, 0);
  DrawTextF(x + 130, y, MakeColor(255, 255, 255), "%d%%", 100 - MatchSettings.missRate);
  DrawSegment(x + 200, y + 5, x + 500, y + 5, black, 5);
  DrawSegment(x + 202, y + 5, x + 498, y + 5, green, 1);
  const int knobX = x + 500 - 3 * MatchSettings.missRate;
  DrawDisc(knobX, y + 5, 7, black, 1, 1);
  DrawDisc(knobX, y + 5, 5, green, 1, 1);
}

void DrawEvents(int x, int y) {
  if (MatchSettings.eventsOn)
    DrawTextF(x + 150, y, MakeColor(255, 255, 255), "ON");
  else
    DrawTextF(x + 150, y, MakeColor(100, 100, 100), "OFF");
}
}  // namespace

void UpdateOptions() {
  for (int p = 0; p < PadSlots; ++p)
    HandleDirections(PadSlotCounter(p, SlotDown) == 1, PadSlotCounter(p, SlotUp) == 1,
                     PadSlotCounter(p, SlotRight) == 1, PadSlotCounter(p, SlotLeft) == 1);
  HandleDirections(KeyCounters[KeyDown] == 1, KeyCounters[KeyUp] == 1, KeyCounters[KeyRight] == 1,
                   KeyCounters[KeyLeft] == 1);
  MatchSettings.timeLimit = std::clamp(MatchSettings.timeLimit, MinuteFrames, 10 * MinuteFrames);
  MatchSettings.missRate = std::clamp(MatchSettings.missRate, 0, 100);

  SetTint(150, 150, 150);
  DrawImageCentred(320, 240, 1.0, 0, DotsImage, 1, 0);
  SetTint(255, 255, 255);
  DrawImageCentred(320, 90, 1.5, 0, MenuImages[EntryOption], 1, 0);

  for (int i = 0; i < OptionsItemCount; ++i) {
    const unsigned colour = i == OptionsCursor ? MakeColor(255, 255, 255) : MakeColor(100, 100, 100);
    DrawTextF(Items[i].x, Items[i].y, colour, "%s", Items[i].label);
  }
  DrawTimeLimit(Items[OptionTimeLimit].x, Items[OptionTimeLimit].y);
  DrawAccuracy(Items[OptionAccuracy].x, Items[OptionAccuracy].y);
  DrawEvents(Items[OptionEvents].x, Items[OptionEvents].y);

  if (AnyDecidePressed()) {
    StartSound(DecideSound, PlayOnce, 1);
    Scene = SceneTitle;
    TitleCursor = EntryOption;
    CaptureSnapshot(OptionsSnapshot);
    ScreenWipe(TitleSnapshot, 0, 1);
  }
}
