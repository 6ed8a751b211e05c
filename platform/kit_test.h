// Test mode of the kit: the same kit without a display or a sound card.
//
// Call KitSetTestMode(true) before StartKit: SDL's offscreen/dummy video driver, no
// window on screen, input injected as SDL events and SDL virtual joysticks, audio
// mixed by the kit's own mixer one frame (1/60 s) per PresentFrame into a buffer the
// test can read, and no pacing. Tests, benchmarks and the soak include this header; the
// program itself only platform/kit_modes.h.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kit_modes.h"

// The 640 x 480 back buffer, 0x00RRGGBB per pixel, row by row.
const uint32_t* KitBackBuffer();
uint32_t KitPixel(int x, int y);
// The back buffer and the drawing state (blend, tint, clip), put aside and put back:
// whatever a test draws in between leaves the game's next frame as it would have been.
void KitKeepPicture();
void KitPutBackPicture();

// A key by DirectInput scan code goes down or up, as an SDL key event that the next
// PumpMessages sees.
void KitSetKey(int scanCode, bool down);
// Asks the program to quit, as closing the window does.
void KitRequestQuit();

// Plugs in a virtual game controller; it takes the first free pad slot once the next
// PumpMessages has seen it. Returns a token for the calls below, or -1.
int KitAttachVirtualPad();
void KitDetachVirtualPad(int token);
// Device button 0..9 in the kit's order (west, south, east, north, left shoulder,
// right shoulder, left trigger, right trigger, back, start).
void KitSetVirtualPadButton(int token, int button, bool down);
// Axis 0 left stick x, 1 left stick y; value -32768..32767.
void KitSetVirtualPadAxis(int token, int axis, int value);

// What the kit played: every start and stop, with the frame (count of PresentFrame
// calls) it happened in.
struct SoundEvent {
  int frame;
  int sound;   // handle
  bool start;  // true: StartSound; false: HaltSound or the end of the last voice
};
const std::vector<SoundEvent>& KitSoundLog();

// Test mode's mixed output since the last clear: interleaved stereo 16-bit samples at
// KitAudioRate() Hz.
const std::vector<int16_t>& KitMixedAudio();
int KitAudioRate();
// Pictures whose handles are live: loaded, made or captured and not yet freed.
int KitLiveImageCount();

// Benchmarks: how PresentFrame puts the picture on screen. Set before StartKit.
enum KitRenderPath {
  RenderPathAuto = 0,      // a GPU renderer if there is a real GPU, else the window surface
  RenderPathSurface = 1,   // the window surface, blitted by the CPU
  RenderPathRenderer = 2,  // SDL's default renderer, whatever it runs on
};
void KitSetRenderPath(int path);
// Test mode decodes pictures at once; on, they decode on the loader thread as in the game.
void KitSetBackgroundLoads(bool on);
// After StartKit: the path taken, e.g. "window surface" or "opengl: <GL renderer>".
const char* KitRenderPathName();
// Resizes the window (windowed mode).
void KitResizeWindow(int w, int h);
