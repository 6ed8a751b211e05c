// The program's ways to run: the game itself (optionally recording), an online session,
// and a replay in the window or headless. Each hands game/frame_loop.h's one loop its
// source of input and its observers; none runs a loop of its own.
#pragma once

#include "game/run_options.h"

namespace game {


// The whole program from the question on; the exit status (1: no game data, or the kit
// failed to start). Record and replay paths must be absolute: the game changes into
// its data folder.
int RunGame(const RunOptions& options);
// The game in an online session, hosting or joining: 1 when there is no game data or
// the kit or the network failed to start, 4 when the session could not be joined (refused,
// unanswered, unreachable, or its game unreadable).
int RunOnline(const RunOptions& options);
// Plays a recording back: 0 when it came out as recorded, 1 as for RunGame, 2 for a
// file that is no intact recording, 3 when the game parts from the recorded hashes.
int RunReplay(const RunOptions& options);
// The recordings screen on its own (--recordings), from the question on; 1 as for RunGame.
int RunRecordings(const RunOptions& options);

}  // namespace game
