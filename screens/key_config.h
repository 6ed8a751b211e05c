// The key configuration screen: each joypad's decide, cancel, map and recall buttons.
#pragma once

constexpr int NoConfigPad = 4;
constexpr int ConfigRowCount = 4;

// The pad being edited (0..3), or NoConfigPad while browsing; both survive leaving.
extern int ConfigPad;
extern int ConfigRow;
// The KeyConfig slot each row writes, top to bottom.
extern const int ConfigRowSlots[ConfigRowCount];

void UpdateKeyConfig();
