// Start-up, the frame loop with its scene dispatch, and shutdown.
#pragma once

constexpr const char* QuestionCaption = "スクリーン設定";
constexpr const char* QuestionText = "フルスクリーンモードで起動しますか？";
constexpr const char* WindowTitle = "Kolbrin";

// Everything after the start-up question, given its answer (0 No: a window; anything
// else: full screen): the kit, the window, the font, the key configuration, every
// picture and sound, the random seed and the title music. Nonzero when the kit failed
// to start; KitError() names the cause.
int StartUp(int answer);
// The part of start-up after the kit: the font, the key configuration, every picture
// and sound.
void LoadResources();

// The present before the first pass. False when the loop must end.
bool FirstPresent();
// One pass of the loop: messages, clear, input, the scene, Esc, present. False when
// the program must end (window closed, a kit failure, or the quit scene).
bool FramePass();
// Releases the kit.
void ShutDown();

// The whole program from the question on; the exit status (1: the kit failed to start).
int RunGame();
