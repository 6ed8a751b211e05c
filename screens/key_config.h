// The key configuration screen: each joypad's decide, cancel, map and recall buttons.
#pragma once

#include "shell/assets.h"
#include "shell/effects.h"
#include "shell/input.h"

namespace screens {

constexpr int NoConfigPad = 4;
constexpr int ConfigRowCount = 4;

// The pad being edited (0..3), or NoConfigPad while browsing; both survive leaving.
struct KeyConfigState {
  int configPad = NoConfigPad;
  int configRow = 0;
};
// The KeyConfig slot each row writes, top to bottom.
extern const int ConfigRowSlots[ConfigRowCount];

// Writes the key configuration in `input`; its counters are only read.
void UpdateKeyConfig(KeyConfigState& screen, shell::Input& input, const shell::Assets& assets, shell::Effects& out);
// The frame UpdateKeyConfig just played.
void DrawKeyConfig(const KeyConfigState& screen, const shell::Input& input, const shell::Assets& assets);

// The fields, for match/describe.h.
template <class V>
void Describe(V& v, KeyConfigState& k) {
  v("configPad", k.configPad, 0, NoConfigPad);
  v("configRow", k.configRow, 0, (ConfigRowCount) - 1);
}

}  // namespace screens
