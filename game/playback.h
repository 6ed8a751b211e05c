// A recording played back pass by pass: what the program's replay and the tests do.
#pragma once

#include "game/replay.h"
#include "game/state.h"
#include "shell/assets.h"
#include "shell/input.h"

namespace game {

// Seats (bit s: seat s + 1) whose machine left an online session: the computer plays
// them at normal strength from then on.
void SeatsToComputer(Game& game, int seats);
// Seats the computer played since their machine left, back to their players: another
// machine took its place.
void SeatsToPlayers(Game& game, int seats);

// The game as a recording starts: from the seed and the options, or from the saved game
// it holds. False, with one line in `error`, when that cannot be read.
bool StartPlayback(Game& game, const shell::Assets& assets, const Recording& recording, std::string& error);
// The part of it that needs no kit: the recording's options, and the saved game it
// starts from if any (false, with one line in `error`, when that cannot be read).
bool LoadRecordedStart(Game& game, const Recording& recording, std::string& error);

// Whether the recording's state hashes are of this build's game: an earlier build's,
// whose game held other fields, plays with its hashes unchecked.
bool HashesComparable(const Recording& recording);

struct Playback {
  RecordingCursor cursor;
  RecordedPass due;     // what the recording holds for the pass being played (its hash among it)
  shell::RawInput raw;  // the input in force
};

// Puts in what the recording has for pass `pass`, before the pass is played; asked for
// every pass in order from 0. False when something is due inside a sweep, where the
// game reads nothing: the game has parted from its recording.
bool TakeRecordedPass(Game& game, const Recording& recording, Playback& playback, long pass);

}  // namespace game
