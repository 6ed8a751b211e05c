#include "platform/compositor.h"

#include <algorithm>

#include "platform/kit.h"

uint32_t targetPixels[TargetW * TargetH];
DrawState drawState;

namespace {

// The shortcut must agree with true rounding everywhere it is used.
constexpr bool Div255IsExact() {
  for (uint32_t x = 0; x <= 255 * 255; ++x)
    if (Div255(x) != (x * 2 + 255) / 510) return false;
  return true;
}
static_assert(Div255IsExact());

// One pixel. Written channel by channel on plain integers, with no branch that depends
// on the pixel except selects, so that whole rows vectorise.
template <int Mode, int Kind, bool Tinted>
inline uint32_t Blend(uint32_t s, uint32_t d, const Paint& p) {
  uint32_t sr = s >> 16 & 255, sg = s >> 8 & 255, sb = s & 255;
  if constexpr (Tinted) {
    sr = Div255(sr * p.tint[0]);
    sg = Div255(sg * p.tint[1]);
    sb = Div255(sb * p.tint[2]);
  }
  uint32_t a;
  if constexpr (Kind == SourceAlpha)
    a = Div255((s >> 24) * p.param);
  else if constexpr (Kind == SourceKeyed)
    a = (s & 0xFFFFFF) ? p.param : 0;
  else
    a = p.param;
  const uint32_t dr = d >> 16 & 255, dg = d >> 8 & 255, db = d & 255;
  uint32_t r, g, b;
  if constexpr (Mode == BlendAdd) {
    r = std::min<uint32_t>(255, dr + Div255(sr * a));
    g = std::min<uint32_t>(255, dg + Div255(sg * a));
    b = std::min<uint32_t>(255, db + Div255(sb * a));
  } else if constexpr (Mode == BlendSubtract) {
    const uint32_t mr = Div255(sr * a), mg = Div255(sg * a), mb = Div255(sb * a);
    r = dr > mr ? dr - mr : 0;
    g = dg > mg ? dg - mg : 0;
    b = db > mb ? db - mb : 0;
  } else {
    r = Div255(sr * a + dr * (255 - a));
    g = Div255(sg * a + dg * (255 - a));
    b = Div255(sb * a + db * (255 - a));
  }
  return r << 16 | g << 8 | b;
}

template <int Mode, int Kind, bool Tinted>
void Block(uint32_t* dst, int dstStride, const uint32_t* src, int srcStride, int w, int h, const Paint& p) {
  for (int y = 0; y < h; ++y, dst += dstStride, src += srcStride) {
    uint32_t* __restrict d = dst;
    const uint32_t* __restrict s = src;
    if constexpr (Kind == SourceSolid) {
      const uint32_t c = p.colour;
      for (int i = 0; i < w; ++i) d[i] = Blend<Mode, Kind, false>(c, d[i], p);
    } else {
      for (int i = 0; i < w; ++i) d[i] = Blend<Mode, Kind, Tinted>(s[i], d[i], p);
    }
  }
}

// Plain copies: BlendNone with every pixel covered.
void FillBlock(uint32_t* dst, int dstStride, const uint32_t*, int, int w, int h, const Paint& p) {
  for (int y = 0; y < h; ++y, dst += dstStride) std::fill(dst, dst + w, p.colour);
}

void CopyBlock(uint32_t* dst, int dstStride, const uint32_t* src, int srcStride, int w, int h, const Paint&) {
  for (int y = 0; y < h; ++y, dst += dstStride, src += srcStride) {
    uint32_t* __restrict d = dst;
    const uint32_t* __restrict s = src;
    for (int i = 0; i < w; ++i) d[i] = s[i] & 0xFFFFFF;
  }
}

template <bool Tinted>
void CopyTintedBlock(uint32_t* dst, int dstStride, const uint32_t* src, int srcStride, int w, int h,
                     const Paint& p) {
  for (int y = 0; y < h; ++y, dst += dstStride, src += srcStride) {
    uint32_t* __restrict d = dst;
    const uint32_t* __restrict s = src;
    for (int i = 0; i < w; ++i) {
      uint32_t r = s[i] >> 16 & 255, g = s[i] >> 8 & 255, b = s[i] & 255;
      if constexpr (Tinted) {
        r = Div255(r * p.tint[0]);
        g = Div255(g * p.tint[1]);
        b = Div255(b * p.tint[2]);
      }
      d[i] = r << 16 | g << 8 | b;
    }
  }
}

template <bool Tinted>
void KeyedCopyBlock(uint32_t* dst, int dstStride, const uint32_t* src, int srcStride, int w, int h,
                    const Paint& p) {
  for (int y = 0; y < h; ++y, dst += dstStride, src += srcStride) {
    uint32_t* __restrict d = dst;
    const uint32_t* __restrict s = src;
    for (int i = 0; i < w; ++i) {
      uint32_t r = s[i] >> 16 & 255, g = s[i] >> 8 & 255, b = s[i] & 255;
      if constexpr (Tinted) {
        r = Div255(r * p.tint[0]);
        g = Div255(g * p.tint[1]);
        b = Div255(b * p.tint[2]);
      }
      d[i] = (s[i] & 0xFFFFFF) ? (r << 16 | g << 8 | b) : d[i];
    }
  }
}

template <int Mode>
BlockPainter PickFor(SourceKind kind, bool tinted) {
  switch (kind) {
    case SourceSolid: return Block<Mode, SourceSolid, false>;
    case SourceOpaque: return tinted ? Block<Mode, SourceOpaque, true> : Block<Mode, SourceOpaque, false>;
    case SourceKeyed: return tinted ? Block<Mode, SourceKeyed, true> : Block<Mode, SourceKeyed, false>;
    case SourceAlpha: return tinted ? Block<Mode, SourceAlpha, true> : Block<Mode, SourceAlpha, false>;
  }
  return nullptr;
}

}  // namespace

BlockPainter PickPainter(SourceKind kind, uint32_t colour, Paint& paint) {
  const bool none = drawState.mode == BlendNone;
  for (int c = 0; c < 3; ++c)
    paint.tint[c] = static_cast<uint16_t>(Div255((colour >> (16 - 8 * c) & 255) * drawState.tint[c]));
  paint.colour = uint32_t(paint.tint[0]) << 16 | uint32_t(paint.tint[1]) << 8 | paint.tint[2];
  paint.param = static_cast<uint16_t>(none ? 255 : drawState.param);
  if (paint.param == 0) return nullptr;
  const bool tinted = paint.colour != White;

  // A weight of 255 on covered pixels is a copy whatever the mode says it blends with.
  if (none || (drawState.mode == BlendAlpha && paint.param == 255)) {
    if (kind == SourceSolid) return FillBlock;
    if (kind == SourceOpaque) return tinted ? CopyTintedBlock<true> : CopyBlock;
    if (kind == SourceKeyed) return tinted ? KeyedCopyBlock<true> : KeyedCopyBlock<false>;
  }
  switch (drawState.mode) {
    case BlendAdd: return PickFor<BlendAdd>(kind, tinted);
    case BlendSubtract: return PickFor<BlendSubtract>(kind, tinted);
    default: return PickFor<BlendAlpha>(kind, tinted);
  }
}

void PaintClipped(SourceKind kind, uint32_t colour, int x, int y, int w, int h, const uint32_t* src, int srcStride) {
  const ClipRect& c = drawState.clip;
  const int x1 = std::max(x, c.x1), y1 = std::max(y, c.y1);
  const int x2 = std::min(x + w, c.x2), y2 = std::min(y + h, c.y2);
  if (x1 >= x2 || y1 >= y2) return;
  Paint paint;
  const BlockPainter painter = PickPainter(kind, colour, paint);
  if (!painter) return;
  if (src) src += (y1 - y) * srcStride + (x1 - x);
  painter(targetPixels + y1 * TargetW + x1, TargetW, src, srcStride, x2 - x1, y2 - y1, paint);
}
