// The player-entry screen: seats join, leave or go to the computer, and a joined
// player starts the match.
#pragma once

#include "match/state.h"
#include "shell/assets.h"
#include "shell/effects.h"
#include "shell/input.h"

namespace screens {

struct EntryState {
  // Runs 1..39, 0, 1, ...; the characters' animation frame is (counter / 10) mod 4.
  int entryAnimCounter = 0;
  // The seats as this frame's update found them, before its presses changed them: what
  // the screen shows. This machine's picture only.
  match::Participation shownSeats[match::SeatCount] = {};
  match::ComLevel shownLevels[match::SeatCount] = {};
};
constexpr int EntryAnimLength = 40;

// Edits the seats' participation and computer level in the match record.
void UpdateEntry(EntryState& entry, match::Match& m, const shell::Input& input, const shell::Assets& assets,
                 shell::Effects& out);
// The frame UpdateEntry just played.
void DrawEntry(const EntryState& entry, const shell::Assets& assets);

// The fields, for match/describe.h.
template <class V>
void Describe(V& v, EntryState& e) {
  v("entryAnimCounter", e.entryAnimCounter, 0, (EntryAnimLength) - 1);
  v.Local("shownSeats", e.shownSeats);
  v.Local("shownLevels", e.shownLevels);
}

}  // namespace screens
