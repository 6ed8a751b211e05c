/*
 * Lets pads and keyboard change three match settings and draws their current values. UpdateOptions
 * applies a frame's presses through HandleDirections to Step, which moves the cursor, or Change,
 * which edits the selected setting without checking it. ClampSettings then brings the results into
 * range before the frame is drawn. A decide hands over to the title.
 */
#include "screens/options.h"

#include <algorithm>

#include "platform/kit.h"
#include "screens/title.h"

namespace screens {

using namespace shell;

namespace {
// What one frame of the options screen works on.
struct Frame {
  // References into UpdateOptions' arguments, so a Frame must not outlive that call.
  OptionsState& o;
  match::MatchSettings& settings;
  const Input& in;
  const Assets& a;
  Effects& out;
};

struct OptionsLabel {
  int x;
  int y;
  Text label;
};
// Indexed by OptionsItem, so the order must follow that enum.
constexpr OptionsLabel Items[OptionsItemCount] = {
    {70, 220, Text::OptionTimeLimit},
    {70, 280, Text::OptionEvents},
    {70, 340, Text::OptionAccuracy},
};
// Time is counted in frames, 60 to a second.
constexpr int MinuteFrames = 3600;

void Step(const Frame& f, int by) {
  f.o.optionsCursor = (f.o.optionsCursor + by) % OptionsItemCount;
  PlaySound(f.out, f.a.cursorSound);
}

// direction +1 raises the selected item, -1 lowers it; the sound plays even at a limit.
void Change(const Frame& f, int direction) {
  // Values may leave their range here, as ClampSettings follows in the same update.
  switch (f.o.optionsCursor) {
    case OptionTimeLimit: f.settings.timeLimit += direction * MinuteFrames; break;
    case OptionEvents: f.settings.eventsOn = direction > 0 ? 1 : 0; break;
    // The screen shows 100 minus the miss rate, so raising the accuracy lowers the stored number.
    case OptionAccuracy: f.settings.missRate -= direction; break;
  }
  PlaySound(f.out, f.a.cursorSound);
}

void HandleDirections(const Frame& f, bool down, bool up, bool right, bool left) {
  if (down) Step(f, 1);
  // Two steps forward among three items are one step back: from 0 to 2.
  if (up) Step(f, 2);
  if (right) Change(f, +1);
  if (left) Change(f, -1);
}

void DrawTimeLimit(const match::MatchSettings& settings, int x, int y) {
  const unsigned white = MakeColor(255, 255, 255);
  const int seconds = settings.timeLimit / 60;
  // 10800 frames are 180 seconds, shown as 3:00.
  DrawTextF(x + 130, y, white, "%d:%2.2d", seconds / 60, seconds % 60);
  // Every bar starts at the same left edge and reaches 30 pixels further than the last, so three
  // minutes fill three cells. The ten outlines come afterwards to stay visible over the fill.
  for (int i = 0; i < settings.timeLimit / MinuteFrames; ++i)
    DrawRect(x + 200, y - 10, x + 230 + 30 * i, y + 20, MakeColor(255, 255, 100), 1);
  for (int k = 0; k < 10; ++k) DrawRect(x + 200, y - 10, x + 230 + 30 * k, y + 20, white, 0);
}

void DrawAccuracy(const match::MatchSettings& settings, int x, int y) {
  const unsigned black = MakeColor(0, 0, 0);
  const unsigned green = MakeColor(0, 255, 0);
  DrawTextF(x + 130, y, MakeColor(255, 255, 255), "%d%%", 100 - settings.missRate);
  DrawSegment(x + 200, y + 5, x + 500, y + 5, black, 5);
  DrawSegment(x + 202, y + 5, x + 498, y + 5, green, 1);
  // Three pixels to a percent: a miss rate of 0 puts the knob at the right end, x + 500, and 100
  // at the left, x + 200.
  const int knobX = x + 500 - 3 * settings.missRate;
  DrawDisc(knobX, y + 5, 7, black, 1, 1);
  DrawDisc(knobX, y + 5, 5, green, 1, 1);
}

void DrawEvents(const match::MatchSettings& settings, Language language, int x, int y) {
  if (settings.eventsOn)
    DrawTextF(x + 150, y, MakeColor(255, 255, 255), "%s", Say(Text::EventsOn, language));
  else
    DrawTextF(x + 150, y, MakeColor(100, 100, 100), "%s", Say(Text::EventsOff, language));
}
}  // namespace

void ClampSettings(match::MatchSettings& settings) {
  settings.timeLimit = std::clamp(settings.timeLimit, MinuteFrames, 10 * MinuteFrames);
  settings.missRate = std::clamp(settings.missRate, 0, 100);
  settings.eventsOn = settings.eventsOn != 0 ? 1 : 0;
}

void UpdateOptions(OptionsState& options, match::MatchSettings& settings, const Input& in, const Assets& a,
                   Effects& out) {
  // Every pad and the keyboard act in turn, so two pads pressing down together move two items.
  const Frame f{options, settings, in, a, out};
  for (int p = 0; p < PadSlots; ++p)
    HandleDirections(f, PadSlotCounter(in, p, SlotDown) == 1, PadSlotCounter(in, p, SlotUp) == 1,
                     PadSlotCounter(in, p, SlotRight) == 1, PadSlotCounter(in, p, SlotLeft) == 1);
  HandleDirections(f, in.keyCounters[KeyDown] == 1, in.keyCounters[KeyUp] == 1, in.keyCounters[KeyRight] == 1,
                   in.keyCounters[KeyLeft] == 1);
  // Must come after all the input: two pads raising a limit of ten minutes make twelve, cut back
  // to ten here.
  ClampSettings(settings);

  if (AnyDecidePressed(in)) {
    PlaySound(out, a.decideSound);
    HandOver(out, Scene::Title, EntryOption);
    Capture(out, Snapshot::Options);
    Wipe(out, Snapshot::Title, 0, 1);
  }
}

void DrawOptions(const OptionsState& options, const match::MatchSettings& settings, const Assets& a) {
  SetTint(150, 150, 150);
  DrawImageCentred(320, 240, 1.0, 0, a.dotsImage, 1, 0);
  SetTint(255, 255, 255);
  DrawImageCentred(320, 90, 1.5, 0, a.menuImages[EntryOption], 1, 0);

  for (int i = 0; i < OptionsItemCount; ++i) {
    const unsigned colour = i == options.optionsCursor ? MakeColor(255, 255, 255) : MakeColor(100, 100, 100);
    DrawTextF(Items[i].x, Items[i].y, colour, "%s", Say(Items[i].label, a.language));
  }
  // Values are placed by item, on the same line as the label drawn above.
  DrawTimeLimit(settings, Items[OptionTimeLimit].x, Items[OptionTimeLimit].y);
  DrawAccuracy(settings, Items[OptionAccuracy].x, Items[OptionAccuracy].y);
  DrawEvents(settings, a.language, Items[OptionEvents].x, Items[OptionEvents].y);
}

}  // namespace screens
