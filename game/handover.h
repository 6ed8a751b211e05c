// Carrying out what a screen's frame asked for: sounds, music, hand-overs with their
// snapshots, and the sweep, which the loop then runs one step per pass; and which
// frames may be played again (online play and the soak's sync test go by the same rule).
#pragma once

#include "game/state.h"
#include "shell/assets.h"
#include "shell/effects.h"
#include "shell/input.h"

namespace game {

// The sweep that out.list[at] asks for, set up in the game with the rest of `out` after
// it; `capture`: the picture now on the screen is what it sweeps away (a pass nobody
// sees keeps the old one).
void BeginWipe(Game& game, const shell::Effects& out, int at, bool matchPass, bool capture);
// Carries out out.list[from..]; at a wipe, captures the screen as drawn, shows the
// sweep's first step and keeps the rest for when it ends. True when a sweep started.
bool CarryOut(Game& game, const shell::Assets& assets, const shell::Effects& out, int from, bool matchPass);
// Shows the sweep's next step. True while steps remain; false once the last one has
// been shown again as the end of the pass that started it (call FinishWipe then).
bool AdvanceWipe(Game& game);
// The sweep is over: its own capture is freed and its record cleared. Returns what the
// screen's frame still asked for.
WipeState FinishWipe(Game& game);

// Whether the next frame, on this input, may be played again: not a sweep, and no Esc,
// which hands over to the title. A frame whose screen hands over or changes the music
// cannot be either; that shows only as it is played (TakesNoBack).
bool Repeatable(const Game& game, const shell::RawInput& input);
// What a frame asks for that cannot be taken back: a hand-over with its pictures, or
// the music.
bool TakesNoBack(const shell::Effects& out);

}  // namespace game
