// The software compositor: the one place that defines how a drawn pixel meets the
// back buffer. Everything that draws (shapes, images, text) reduces to blocks of
// source pixels handed to a block painter picked here.
//
// The back buffer is 640 x 480, one uint32_t 0x00RRGGBB per pixel, row by row. Its top
// byte is always 0.
//
// The pixel maths. Channels are 0..255 integers; every division by 255 rounds to the
// nearest integer, halves up:  Div255(x) = round(x / 255)  for 0 <= x <= 255 * 255.
//
//   tint      s = Div255(c * t)  per channel, t the tint's r, g or b (0..255); the
//             source colour c is that of the image pixel or the shape. Glyphs are
//             white and their text colour k works as one more tint: s = Div255(k * t).
//   coverage  a0 = 255 for opaque pixels, 0 for skipped ones, or the pixel's alpha:
//               - an image with an alpha channel drawn with transparent 1: its alpha;
//               - an image without one (a capture) drawn with transparent 1: 0 where
//                 the pixel is pure black (0, 0, 0) before tinting, else 255;
//               - any image drawn with transparent 0, and shapes: 255;
//               - text: the glyphs' anti-aliased coverage.
//   weight    a = Div255(a0 * p), p the blend parameter clamped to 0..255; in BlendNone
//             p counts as 255 whatever was set, so a = a0.
//   none      d' = Div255(s * a + d * (255 - a))   (a plain copy where a = 255)
//   alpha     d' = Div255(s * a + d * (255 - a))
//   add       d' = min(255, d + Div255(s * a))
//   subtract  d' = max(0,   d - Div255(s * a))
//
// d is the back buffer's channel, d' what it becomes. A weight of 0 leaves the pixel as
// it was, so a parameter of 0 in alpha, add or subtract draws nothing.
//
// Clipping: every draw is limited to the clip rectangle (right and bottom exclusive),
// which SetClip keeps inside the screen.
#pragma once

#include <cstdint>

constexpr int TargetW = 640;
constexpr int TargetH = 480;

// Round-to-nearest division by 255 without a division; exact on 0..255 * 255.
constexpr uint32_t Div255(uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

struct ClipRect {
  int x1, y1, x2, y2;  // right and bottom exclusive
};

// The state every later draw honours (SetBlend, SetTint, SetClip).
struct DrawState {
  int mode = 0;     // BlendNone, BlendAlpha, BlendAdd, BlendSubtract
  int param = 255;  // 0..255
  uint8_t tint[3] = {255, 255, 255};
  ClipRect clip = {0, 0, TargetW, TargetH};
};

extern uint32_t targetPixels[TargetW * TargetH];
extern DrawState drawState;

// Where a block's coverage a0 comes from.
enum SourceKind {
  SourceSolid,   // one colour, no source pixels
  SourceOpaque,  // pixels, a0 = 255
  SourceKeyed,   // pixels, black skipped
  SourceAlpha,   // pixels, a0 from the top byte (0xAARRGGBB)
};

// What stays fixed during one draw.
struct Paint {
  uint32_t colour;   // SourceSolid: the colour, tint applied
  uint16_t tint[3];  // other sources: what each channel is multiplied by (/ 255)
  uint16_t param;    // 255 in BlendNone
};

// The colour that leaves a source's own colours as they are.
constexpr uint32_t White = 0xFFFFFF;

// Paints a w x h block: dst and src advance by their strides (in pixels) per row.
// src is ignored for SourceSolid.
using BlockPainter = void (*)(uint32_t* dst, int dstStride, const uint32_t* src, int srcStride, int w, int h,
                              const Paint& paint);

// The painter and its paint for the current blend mode and tint, or nullptr when the
// draw cannot change a pixel (a parameter of 0). colour is the shape's colour for
// SourceSolid; for pixel sources it multiplies their colours as a tint does (White for
// pictures, the text's colour for glyphs, which are white): both factors apply.
BlockPainter PickPainter(SourceKind kind, uint32_t colour, Paint& paint);

// Paints the part of the block at (x, y) that lies inside the clip: the block's own
// pixels (w x h, src with srcStride) are offset to match. The usual entry point for
// anything unscaled.
void PaintClipped(SourceKind kind, uint32_t colour, int x, int y, int w, int h, const uint32_t* src, int srcStride);

// Paints the pixels [x1, x2) of row y (already inside the clip) with the picked painter.
inline void PaintRow(BlockPainter painter, const Paint& paint, int x1, int x2, int y, const uint32_t* src) {
  painter(targetPixels + y * TargetW + x1, TargetW, src, 0, x2 - x1, 1, paint);
}
