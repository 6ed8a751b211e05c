// Start-up, one pass of the frame loop (the scene dispatch, the present), and shutdown.
// The loop itself is RunFrames in game/frame_loop.h.
#pragma once

#include <cstdint>
#include <functional>

#include "game/state.h"
#include "shell/assets.h"
#include "shell/effects.h"
#include "shell/input.h"

namespace game {

constexpr const char* WindowTitle = "Kolbrin";

// Everything after the start-up question, given its answer (0 No: a window; anything
// else: full screen): the kit, the window, the font, the key configuration, every
// picture and sound, the random seed and the title music. Nonzero when the kit failed
// to start; KitError() names the cause.
int StartUp(Game& game, shell::Assets& assets, int answer, uint32_t seed);
// The game as the program starts it, with this seed (pictures it held freed, the title
// music from its start): every machine of an online session starts so.
void RestartGame(Game& game, const shell::Assets& assets, uint32_t seed);
// After a saved game is loaded: the music it had going plays on this machine (the track
// from its start; where in it the other machine was is not kept).
void ResumeMusic(Game& game, const shell::Assets& assets);
// The part of start-up after the kit: the font, every picture and sound.
void LoadResources(shell::Assets& assets);

// The present before the first pass. False when the loop must end.
bool FirstPresent();

// Whether the next pass reads the devices: a pass inside a sweep reads nothing.
bool ReadsInput(const Game& game);
// What the devices say for a pass that reads them: messages pumped, keys and pads read.
shell::RawInput ReadPassInput();
// One pass of the loop: a sweep's next step, or the clear, the counters from `raw`, the
// scene's update and its drawing, what it asked for, Esc and the present. False when the program must end
// (window closed, a kit failure, or the quit scene).
// `overlay` is drawn over the scene before the pass's present (not during a sweep's steps).
bool FramePass(Game& game, const shell::Assets& assets, const shell::RawInput& raw,
               const std::function<void()>& overlay = {});
// The scene's own frame on the input already taken: it changes the game and says in `out`
// what it asks for (sounds, music, a hand-over), carried out by the caller. It draws nothing.
void UpdateScene(Game& game, const shell::Assets& assets, shell::Effects& out);
// The picture of the frame UpdateScene just played, before what it asked for is carried
// out (a capture takes what this drew).
void DrawScene(const Game& game, const shell::Assets& assets);
// The end of a drawn pass: the overlay, if any, over the picture, then the present,
// counted in the frame figures (`matchPass`: the match's own). False when the present failed.
bool PresentPass(bool matchPass, const std::function<void()>& overlay = {});
// Releases the kit.
void ShutDown();

}  // namespace game
