// The soak's sync test: after every pass the game goes back a few frames to a kept game
// and plays them again on the same input, as online play does when a prediction turns
// out wrong, and every frame played again must reach its first play's state hash.
//
// What it proves: every frame that online play may play again (game::Repeatable, and
// not game::TakesNoBack) is a function of the kept game and that frame's input alone,
// on every screen: nothing outside the Game record (a static, the kit, the clock) has a
// say, and a copy of the record is a whole snapshot. A frame whose screen asks for what
// cannot be taken back (a hand-over with its captured pictures, a sweep, a music change)
// is played again only up to that request: the screen's update must leave the same
// game and ask for the same things as it did when the frame was played once more just
// before its first play.
// What it does not: those requests are not carried out again, nor are a sweep's steps
// or an Esc that leaves a screen played again, just as online play plays them only once,
// when confirmed: the replay takes the game the first play left and goes on from there.
// A frame played again starts no sound (each was heard when first played), presents
// nothing and makes no picture; what it draws is put back. The first play goes on from
// its own game, so a run with the sync test plays as the same run without it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/state.h"
#include "shell/assets.h"
#include "shell/input.h"

namespace soak {

// The screens a frame is counted on: the match's play and its tally apart.
enum class Screen { Title, Entry, Options, KeyConfig, Match, Tally };
constexpr int ScreenCount = 6;
extern const char* const ScreenNames[ScreenCount];

// How far a frame went when played again.
enum class Went {
  Swept,       // a sweep's step: reads no input, played once
  NotAgain,    // Esc leaving a screen, or the program's end: played once
  UpToAsking,  // its screen asked for what cannot be taken back
  Played,      // played again whole
};
struct Again {
  Went went = Went::Swept;
  shell::Effects asked;  // what its screen asked for (UpToAsking, Played)
};

struct SyncTest {
  int back = 0;  // frames gone back after every pass; 0: no sync test
  // The last `back` passes by pass % back: the game as each began (after whatever the
  // soak does between passes), the input it read, and the hash it ended with.
  struct Pass {
    game::Game before;
    bool read = false;
    shell::RawInput raw;
    uint64_t hashAfter = 0;
    // The frame played once more just before its first play; for one that went only up
    // to its requests, the game its screen left.
    Again probe;
    game::Game probed;
  };
  std::vector<Pass> kept;
  int count = 0;          // passes kept since the game last changed between passes
  uint64_t lastHash = 0;  // after the last pass
  std::unique_ptr<game::Game> replay = std::make_unique<game::Game>();
  long framesReplayed = 0;  // played again whole
  long replayedOn[ScreenCount] = {};
  long framesUpToAsking = 0;
  long framesTaken = 0;  // swept or left by Esc: taken as first played
};

void StartSyncTest(SyncTest& sync, int back);
// Before each pass, once the soak has done whatever it does between passes; `read`: the
// input the pass reads, null in a sweep. Keeps the game, and plays the pass once ahead
// of its first play, as far as it would be played again.
void NoteSyncPass(SyncTest& sync, const game::Game& game, const shell::Assets& assets, long pass,
                  const shell::RawInput* read);
// After each pass: goes back and plays the kept frames again. Empty when each reached
// its first play's hash, else which pass, on which screen, and the first field that
// differs. `goesOn`: false when the pass ended the program.
std::string CheckSync(SyncTest& sync, const game::Game& game, const shell::Assets& assets, long pass, bool goesOn);

}  // namespace soak
