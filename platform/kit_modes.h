// How the kit runs, for the program itself: headless (test mode: no display, no sound
// card, no pacing), as a replay checked with --headless runs, and paced or not. What a
// test reads back of the picture and the sound is in platform/kit_test.h.
#pragma once

// Before StartKit: SDL's offscreen/dummy video driver, no window on screen, audio mixed
// by the kit's own mixer one frame per PresentFrame, and no pacing.
void KitSetTestMode(bool on);
// Outside test mode: off lets PresentFrame return at once.
void KitSetPacing(bool on);
// Number of PresentFrame calls since StartKit.
long KitFrameCount();
// Test mode keeps every sound start and stop and the mixed audio for tests to read; a
// long headless run that nobody reads clears them.
void KitClearSoundLog();
void KitClearMixedAudio();
