// The soft-edged sweep between menu screens, and the remembered pictures of the
// screens it sweeps in.
#pragma once

// The last picture of each screen as it handed over; 0 until the first capture, and a
// wipe brings in black for 0.
extern int TitleSnapshot;
extern int EntrySnapshot;
extern int KeyConfigSnapshot;
extern int OptionsSnapshot;

constexpr int WipeSteps = 56;
constexpr int WipeEdgeWidth = 256;
constexpr int WipeEdgeAdvance = 16;

// Copies the whole back buffer into a fresh 640 x 480 picture and stores it in
// `snapshot`, freeing the picture it replaces.
void CaptureSnapshot(int& snapshot);

// Sweeps `newPicture` (0: black) in over the back buffer as drawn so far, from the
// right edge (fromRight nonzero) or the left, presenting 56 frames of its own.
// `transparent` is the flag the new picture is drawn with.
void ScreenWipe(int newPicture, int transparent, int fromRight);

// Draws one step of the sweep over the current target; `oldPicture` fills the screen.
void DrawWipeStep(int step, int oldPicture, int newPicture, int transparent, int fromRight);
