// The recordings screen's player: a recording played in the window, paused, stepped a
// frame at a time, fast forward at 2, 4 and 8 times, back five seconds and on to any
// minute. Going back and jumping start from a game kept every few seconds of the
// recording (with copies of the pictures its screens keep), kept as the player plays and
// by a second game that runs ahead of it through the whole recording a little every
// frame, so they answer at once; what it shows at a position is exactly the picture the
// recording played straight shows there.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/playback.h"
#include "game/replay.h"
#include "game/state.h"
#include "shell/assets.h"
#include "shell/input.h"

namespace game {

constexpr long PlayerKeepEvery = 180;     // passes between kept games: three seconds ...
constexpr long PlayerMostKept = 2000;     // ... or more, so a long recording keeps at most these
constexpr long PlayerAheadPasses = 900;   // passes played ahead each frame
constexpr long PlayerBackPasses = 5 * 60;  // "back five seconds"
constexpr long PassesPerMinute = 60 * 60;
constexpr int PlayerTopSpeed = 8;

// A game as it stood after `pass` passes, with the recording's reading where it was.
struct KeptGame {
  long pass = 0;
  std::unique_ptr<Game> game;
  Playback playback;
};

// A game on its way through the recording. It owns the pictures its screens captured.
struct Walk {
  std::unique_ptr<Game> game = std::make_unique<Game>();
  Playback playback;
  long played = 0;  // passes played
};

struct PlayerState {
  Recording recording;
  Walk shown;  // the game shown: its picture is that of its last pass
  Walk ahead;  // the game that keeps games ahead of it
  long keepEvery = PlayerKeepEvery;
  long end = 0;      // the last position; before it, where the game ends if it ends early
  bool paused = false;
  int speed = 1;     // passes a frame while it plays
  long target = -1;  // a position asked for and not yet shown; -1: none
  std::vector<KeptGame> kept;  // in ascending passes, the first at 0
  // The kept games' pictures: each picture the game captured (its handle is never
  // issued again), copied once it is kept, with the copy.
  std::map<int, int> copies;
  int picture = 0;  // the game's picture last shown, without the line: what a pause shows
  bool line = true;  // the line under the picture; tests compare pictures without it
  bool musicOn = false;  // the game's music is heard
};

// Opens `path`; false, with one line in `error`, when it cannot be played. Shows its
// first pass (drawn into the back buffer, heard).
bool OpenPlayer(PlayerState& player, const shell::Assets& assets, const std::string& path, std::string& error);
// Lets go of the pictures and stops what it plays.
void ClosePlayer(PlayerState& player);

// The player's keys, from the screen's own counters: what is asked for. Returns false
// when the player is left.
bool UpdatePlayer(PlayerState& player, const shell::Input& input);
// Plays what the frame asks: the passes of the speed while it plays, or on to the
// position asked for, the last of them shown (into `shown`); nothing more while paused.
// Then plays ahead.
void AdvancePlayer(PlayerState& player, const shell::Assets& assets);
// Draws the picture shown and the line: the position and what the keys do.
void DrawPlayer(const PlayerState& player, const shell::Assets& assets);

// Straight to position `position` (1 to the end): the passes up to it played, the last
// shown. What the keys ask for goes through here.
void SeekPlayer(PlayerState& player, const shell::Assets& assets, long position);

}  // namespace game
