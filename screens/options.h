// The options screen: time limit, events on or off, forecast accuracy.
#pragma once

#include "match/state.h"
#include "shell/assets.h"
#include "shell/effects.h"
#include "shell/input.h"

namespace screens {

enum OptionsItem { OptionTimeLimit = 0, OptionEvents = 1, OptionAccuracy = 2 };
constexpr int OptionsItemCount = 3;

// The selected item; kept between visits.
struct OptionsState {
  int optionsCursor = 0;
};

// Brings settings into the ranges the screen offers: one to ten minutes, a miss rate of
// 0 to 100 %, events on or off.
void ClampSettings(match::MatchSettings& settings);

void UpdateOptions(OptionsState& options, match::MatchSettings& settings, const shell::Input& input,
                   const shell::Assets& assets, shell::Effects& out);
// The frame UpdateOptions just played.
void DrawOptions(const OptionsState& options, const match::MatchSettings& settings, const shell::Assets& assets);

// The fields, for match/describe.h.
template <class V>
void Describe(V& v, OptionsState& o) {
  v("optionsCursor", o.optionsCursor, 0, (OptionsItemCount) - 1);
}

}  // namespace screens
