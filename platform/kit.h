// The game kit: the one thin layer between the game and the machine.
//
// Every operation the game uses, by its name, on SDL2 and our own software
// compositor. Nothing outside platform/ includes SDL. Handles are ints; -1 (or any
// handle the kit never issued, or one already freed) makes an operation do nothing.
// Unless stated otherwise an operation returns 0 on success and -1 on failure.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------- start-up and frames

// The start-up question: a Yes/No box with a question icon and no owner window.
// Return answers Yes, Escape answers No. Returns 1 for Yes, 0 for No, -1 when no box
// could be shown (no display).
int AskYesNo(const char* caption, const char* text);

// Before StartKit: 1 runs in a 640 x 480 window, 0 (the default) full screen.
int SetWindowedMode(int windowed);
// Before StartKit: the kit never writes a log file; kept for the start-up order.
int SetKitLogEnabled(int enabled);

// Opens the window (or full screen), the 640 x 480 32-bit back buffer, audio and
// joypads. 0 on success; nonzero on failure, with the cause in KitError().
// Without a sound device the kit falls back to a silent clock (see IsSoundPlaying).
int StartKit();
// Releases every image, sound, font and the window. Safe to call twice.
int EndKit();
// One line naming the cause of the last start-up failure ("" if none).
const char* KitError();

constexpr int BackBuffer = -2;
// All drawing goes to the target; only BackBuffer is supported.
int SetDrawTarget(int target);
int SetWindowTitle(const char* title);
// resizable: the user may resize the window; stretch: the picture is scaled to it, keeping
// its shape (black bars where the window has another).
int SetWindowResizable(int resizable, int stretch);

// Nonzero once the window was closed or the process got SIGINT/SIGTERM (or an
// SDL_QUIT). Also handles Alt+Enter (window <-> full screen) and joypad hot-plug.
int PumpMessages();
// Fills the whole back buffer with black (clip, blend and tint do not apply).
int ClearTarget();
// Shows the back buffer and returns at 60 frames per second: vsync where the display
// runs at 60 Hz, a sleeping timer otherwise; a late frame resets the deadline instead
// of bursting. In test mode it does not wait; it advances the audio clock one frame.
int PresentFrame();

// ---------------------------------------------------------------- input

// One byte per DirectInput scan code (Esc 0x01, Q 0x10, ..., arrows 0xC8/0xCB/0xCD/0xD0),
// nonzero while the key is down.
int ReadKeyboard(char keys[256]);
// Number of connected joypads (0 to 4).
int PadCount();
// 1 while pad 1 to 4 has a joypad in its slot (pads keep their slots, so there may be
// gaps), else 0.
int IsPadConnected(int pad);
// Pad 1 to 4: 0x1 down, 0x2 left, 0x4 right, 0x8 up (d-pad or left stick past a dead
// zone of a quarter of the range); bit 0x10 << k for the device's button k counted
// from 0, in the order west, south, east, north, left shoulder, right shoulder, left
// trigger, right trigger, back, start. 0 for a pad that is not there.
int ReadPad(int pad);

// ---------------------------------------------------------------- drawing
//
// Colour values are 0x00RRGGBB. The pixel maths lives in platform/compositor.h. Drawing
// and pictures work without StartKit (benchmarks use them so); EndKit frees them.

enum BlendMode { BlendNone = 0, BlendAlpha = 1, BlendAdd = 2, BlendSubtract = 3 };

unsigned MakeColor(int r, int g, int b);
// Applies to every later draw until changed; param is clamped to 0..255 and ignored in
// BlendNone. An unknown mode is refused (-1) and changes nothing.
int SetBlend(int mode, int param);
// Multiplies the colour of every later draw (images, shapes, text) by r/255, g/255, b/255
// (each clamped to 0..255).
int SetTint(int r, int g, int b);
// Later draws are clipped to the rectangle (right and bottom exclusive; corners in
// either order; limited to the screen).
int SetClip(int x1, int y1, int x2, int y2);

// Right and bottom exclusive (corners in either order); filled 1 or a one-pixel
// outline 0 whose every pixel is drawn once.
int DrawRect(int x1, int y1, int x2, int y2, unsigned colour, int filled);
// A line from (x1, y1) to (x2, y2), the last point excluded as a rectangle's right
// edge is. Thickness t > 1 covers the t pixels across centred on the line (a vertical
// line at x of thickness 7 covers x - 3 to x + 3), with square ends.
int DrawSegment(int x1, int y1, int x2, int y2, unsigned colour, int thickness);
// A disc (filled 1) or a circle outline of the given thickness (filled 0): the pixels
// whose distance from (x, y) is below radius + 1/2, so a disc is 2 radius + 1 across.
int DrawDisc(int x, int y, int radius, unsigned colour, int filled, int thickness);

// The image's centre at (x, y), scaled (nearest-neighbour); unscaled, its pixel
// (w / 2, h / 2) lands on (x, y). angle and mirror are accepted for the game's calls;
// only 0 is supported. transparent 1 blends an image with alpha by its alpha channel
// and skips black pixels of an image without alpha; transparent 0 draws every pixel.
// -1 for an unknown handle.
int DrawImageCentred(int x, int y, double scale, double angle, int image, int transparent, int mirror);
int DrawImageCentredF(float x, float y, double scale, double angle, int image, int transparent, int mirror);
// The image's top-left corner at (x, y), unscaled.
int DrawImage(int x, int y, int image, int transparent);
// The image mapped onto the quadrilateral given clockwise from the top-left corner
// (corners on pixel edges: (0, 0), (2, 0), (2, 2), (0, 2) covers four pixels).
int DrawImageQuad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int image, int transparent);
// printf-style UTF-8 text with the font set by SetFontFace/SetTextSize/SetFontWeight,
// top-left at (x, y), anti-aliased, in the colour times the tint, blended as set.
// Draws nothing (-1) until a face is set, or when no font can be opened.
int DrawTextF(int x, int y, unsigned colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The one font: a face name resolved through fontconfig (with :lang=ja, so a Japanese
// face is found), its pixel size (16 until set) and its weight (0..9, 0 until set;
// 6 and above pick the bold face, or embolden a family that has none).
int SetFontFace(const char* face, int charset);
int SetTextSize(int size);
int SetFontWeight(int weight);

// ---------------------------------------------------------------- images

// A PNG (with or without alpha). The handle, or -1 for a missing file or one that is no
// PNG (or, for a strip, too small for its frames by its header). Outside test mode the
// pixels decode on a loader thread: the first draw of a picture decodes it itself or
// waits for it, and a file that turns out broken then draws nothing, as if freed.
int LoadPicture(const char* path, int flags);
// Cuts the picture into count frames of w x h, left to right then top to bottom,
// writing one handle per frame into handles[0..count-1]. 0, or -1 with every handle -1.
int LoadImageStrip(const char* path, int count, int columns, int rows, int w, int h, int* handles, int flags);
// A new drawable w x h picture, black (alpha 0: no alpha channel; alpha 1: one that
// starts clear).
int MakeOffscreen(int w, int h, int alpha);
// Copies the back buffer rectangle (limited to the screen and the image's size) into
// the image at (0, 0); a copy is opaque.
int CaptureTarget(int x1, int y1, int x2, int y2, int image, int flags);
// Releases an image; its handle is never issued again. Handles start at 1: 0, like
// -1, is never a picture.
int FreeImage(int image);
// The image's size; -1 for an unknown handle.
int GetImageSize(int image, int* w, int* h);

// ---------------------------------------------------------------- sounds

constexpr int PlayOnce = 1;   // in the background, once
constexpr int PlayLoop = 3;   // in the background, looping from the loop start

// WAV, MP3 or OGG. voices: how many plays may overlap (a further play takes over the
// oldest). The handle, or -1 for a missing file or one that is no WAV, OGG or MP3.
// Outside test mode the decode runs in the background: a play started before it ends
// waits silently (and counts as playing), and a file that turns out broken then ends
// its plays and never plays. In test mode it decodes here, and a broken file gives -1.
int LoadSoundFile(const char* path, int voices, int unused);
// mode PlayOnce or PlayLoop; fromStart 1 plays from the beginning.
int StartSound(int sound, int mode, int fromStart);
int HaltSound(int sound);
int FreeSound(int sound, int unused);
// 1 while any voice of the sound plays, else 0. A sound that failed to load is never
// playing. Without a sound device a play still lasts the sound's length.
int IsSoundPlaying(int sound);
// How many frames of the 60 Hz loop one play of the sound lasts, rounded up: a play
// started in a pass is still playing n passes later while n is below this. Waits for a
// background decode; 0 for a sound that failed to load.
int GetSoundFrames(int sound);
// 255 full level; v in 1..254 is 50 * log10(v / 255) dB; 0 silent.
int SetSoundVolume(int volume, int sound);
// A looping sound continues from this time, sample-exact and without a gap.
int SetLoopStart(int milliseconds, int sound);
