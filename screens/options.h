// The options screen: time limit, events on or off, forecast accuracy.
#pragma once

enum OptionsItem { OptionTimeLimit = 0, OptionEvents = 1, OptionAccuracy = 2 };
constexpr int OptionsItemCount = 3;

// The selected item; kept between visits.
extern int OptionsCursor;

void UpdateOptions();
