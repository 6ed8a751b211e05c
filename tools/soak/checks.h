// What must hold after every pass of the frame loop, whatever the input did.
#pragma once

#include <string>

#include "game/state.h"
#include "shell/assets.h"
#include "shell/input.h"

namespace soak {

// What the checks keep from start-up and from the pass before.
struct Watch {
  int baseImages = 0;         // live pictures with no snapshot taken and no sweep running
  int titleTrackFrames = 0;   // the two tracks' lengths tell which one is playing
  int matchTrackFrames = 0;
  shell::Input before;        // the counters as the pass found them
  long framesBefore = 0;      // the kit's presents before the pass
  shell::Scene sceneBefore = shell::Scene::Title;
  bool sweepBefore = false;   // a sweep was running when the pass started
  int musicBefore = 0;
  // The entry screen can start a match and go back to the title in one frame: the
  // music the start stopped stays off on the menus until something plays it again.
  bool menusSilent = false;
};

// What one pass did, besides the game it left behind.
struct PassFacts {
  bool read = false;          // the pass read the devices
  bool ended = false;         // FramePass said the program ends
  shell::RawInput raw;        // what it read
  shell::RawInput expected;   // what the soak held down
};

// Measures the tracks; once after start-up.
void StartWatch(Watch& w, const game::Game& g);
// The picture count of a game just started or put back to its start.
void NoteProgramStart(Watch& w);
// Before each pass.
void NotePassStart(Watch& w, const game::Game& g);
// After each pass and its checks; true when the menus fell silent in it.
bool NotePassEnd(Watch& w, const game::Game& g);
// After each pass: empty when all holds, else what broke.
std::string CheckPass(const Watch& w, const game::Game& g, const shell::Assets& a, const PassFacts& f);
// The tracks are told apart by length; false when they cannot be.
bool TracksDistinct(const Watch& w);

}  // namespace soak
