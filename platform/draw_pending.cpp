// Drawing, images and text not yet on the compositor: every call does nothing.
// Each definition leaves this file as its real one lands.
#include <cstdarg>

#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/kit_test.h"

namespace {
// Static storage starts out as zeros and nothing here writes to it, so each pixel read back is
// black.
uint32_t pixels[640 * 480];
}
const uint32_t* KitBackBuffer() { return pixels; }
// Unchecked index: x must be 0..639 and y 0..479. (3, 2) reads element 2 * 640 + 3 = 1283.
uint32_t KitPixel(int x, int y) { return pixels[y * 640 + x]; }
// Channels must already be 0..255, as nothing is clamped: a g of 256 would shift to 0x10000 and
// show up as red 1.
unsigned MakeColor(int r, int g, int b) { return (unsigned(r) << 16) | (unsigned(g) << 8) | unsigned(b); }
int SetDrawTarget(int) { return 0; }
int ClearTarget() { return 0; }
int SetBlend(int, int) { return 0; }
int SetTint(int, int, int) { return 0; }
int SetClip(int, int, int, int) { return 0; }
int DrawRect(int, int, int, int, unsigned, int) { return 0; }
int DrawSegment(int, int, int, int, unsigned, int) { return 0; }
int DrawDisc(int, int, int, unsigned, int, int) { return 0; }
int DrawImageCentred(int, int, double, double, int, int, int) { return 0; }
int DrawImageCentredF(float, float, double, double, int, int, int) { return 0; }
int DrawImage(int, int, int, int) { return 0; }
int DrawImageQuad(int, int, int, int, int, int, int, int, int, int) { return 0; }
int DrawTextF(int, int, unsigned, const char*, ...) { return 0; }
int SetFontFace(const char*, int) { return 0; }
int SetTextSize(int) { return 0; }
int SetFontWeight(int) { return 0; }
int LoadPicture(const char*, int) { return -1; }
int LoadImageStrip(const char*, int count, int, int, int, int, int* handles, int) {
  // Every handle is set before the failure is returned, so a caller that ignores the result still
  // holds -1, not stale values. A count of 0 or less writes nothing.
  for (int i = 0; i < count; ++i) handles[i] = -1;
  return -1;
}
int MakeOffscreen(int, int, int) { return -1; }
int CaptureTarget(int, int, int, int, int, int) { return -1; }
int FreeImage(int) { return 0; }
// On this -1 the caller's width and height stay unwritten.
int GetImageSize(int, int*, int*) { return -1; }
void KitReleaseDrawing() {}
