// The finish tally over the frozen views: the banner, the count-up of every seat's
// points, the fanfare, the verdicts, and a decide press back to the title.
#pragma once

#include <cstdint>

#include "match/state.h"
#include "shell/assets.h"
#include "shell/effects.h"
#include "shell/input.h"

namespace present {

// The frames of the finish banner before the count-up starts.
constexpr int FinishBannerFrames = 180;
// Frames per point of the count-up.
constexpr int TallyFramesPerPoint = 6;

// When the tally's two sounds stop, in finish frames: worked out from when they
// started and how long they last, so the tally never asks the sound device.
struct TallyState {
  int cursorEndsAt = 0;
  int fanfareEndsAt = 0;
};

// Called once per finish frame; `finishFrame` counts them from 0.
void UpdateFinishTally(TallyState& tally, int finishFrame, const match::Match& m, const shell::Input& input,
                       const shell::Assets& assets, shell::Effects& out);
// The finish frame UpdateFinishTally just played, over the views.
void DrawFinishTally(const TallyState& tally, int finishFrame, const match::Match& m, const shell::Assets& assets);
// The match is left by Esc: the tick's sound, turned down while counting, is the menus'
// cursor sound and goes back to full level.
void AbandonFinishTally(const shell::Assets& assets, shell::Effects& out);

// What a seat's count shows t frames into the count-up, and whether it is still rising.
struct TallyCount {
  int shown;
  bool counting;
};
TallyCount CountAt(int t, int points);

// A decide press on this very frame: any pad's decide button, or the keyboard players'
// decide keys A and comma.
bool TallyDecidePressed(const shell::Input& input);

// The fields, for match/describe.h.
template <class V>
void Describe(V& v, TallyState& t) {
  v("cursorEndsAt", t.cursorEndsAt, 0, INT32_MAX);
  v("fanfareEndsAt", t.fanfareEndsAt, 0, INT32_MAX);
}

}  // namespace present
