// The recordings screen: the recordings and desync reports in the state folder, newest
// first, and the player for the one chosen. A loop of its own, as the other screens'
// passes are (the screen's counters from the devices, its update, its drawing, the
// present), that the title's and the online screen's flows call and that returns to
// them; `kolbrin --recordings` opens it after the start-up question.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/recording_player.h"
#include "game/recordings_list.h"
#include "game/state.h"
#include "shell/assets.h"
#include "shell/input.h"

namespace game {

constexpr int ListRowsShown = 7;

struct RecordingsScreen {
  std::string dir;  // the folder listed
  std::vector<RecordingEntry> entries;
  int cursor = 0;
  int top = 0;  // the first row shown
  bool playing = false;
  std::string problem;  // why the chosen recording would not open: one line
  shell::Input input;   // the screen's own counters, with the player's key configuration
  std::unique_ptr<PlayerState> player = std::make_unique<PlayerState>();
};

// What the list asks for in a frame.
enum class ListAsk { Stay, Play, Leave };
// Moves the cursor; says whether an entry is to be played or the screen left.
ListAsk UpdateRecordingsList(RecordingsScreen& screen, const shell::Input& input);
void DrawRecordingsList(const RecordingsScreen& screen, const shell::Assets& assets);

// Runs the screen until it is left: the list, and the player from it. `game` lends its
// key configuration and has its music halted meanwhile, resumed at the end; its counters
// are left alone: what is held as the screen opens counts as no press in it, and it
// returns once the key or button that left it is let go. False when the program is to
// end (the window closed, or the present failed).
bool RunRecordingsScreen(Game& game, const shell::Assets& assets, const std::string& dir);

}  // namespace game
