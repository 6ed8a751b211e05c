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

// The kernels work on bytes: a row of n pixels is 4n channel bytes (B, G, R, 0 in
// memory), and every byte meets the source byte and the weight byte at the same offset.
// The sums stay below 2^16, so the compiler can run them on 16-bit lanes.
constexpr int MaxRow = TargetW;

// Painters are picked through pointers, once per draw: each one carries its own copy of
// the kernels, built twice as wide where the processor has AVX2.
#if defined(__x86_64__)
#define WIDE_WHERE_AVAILABLE [[gnu::target_clones("avx2", "default")]]
#else
#define WIDE_WHERE_AVAILABLE
#endif
#define KERNEL [[gnu::always_inline]] inline

KERNEL uint8_t Div255Byte(uint16_t x) {
  x = static_cast<uint16_t>(x + 128);
  return static_cast<uint8_t>((x + (x >> 8)) >> 8);
}

// d = d blended with s at weight w, byte by byte.
template <int Mode>
KERNEL void Combine(uint8_t* __restrict d, const uint8_t* __restrict s, const uint8_t* __restrict w, int bytes) {
  for (int j = 0; j < bytes; ++j) {
    if constexpr (Mode == BlendAdd) {
      const int sum = d[j] + Div255Byte(static_cast<uint16_t>(s[j] * w[j]));
      d[j] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
    } else if constexpr (Mode == BlendSubtract) {
      const int diff = d[j] - Div255Byte(static_cast<uint16_t>(s[j] * w[j]));
      d[j] = static_cast<uint8_t>(diff < 0 ? 0 : diff);
    } else {
      d[j] = Div255Byte(static_cast<uint16_t>(s[j] * w[j] + d[j] * (255 - w[j])));
    }
  }
}

// out = s times the tint, byte by byte; the pattern holds the tint of every pixel and a
// 0 for the top byte.
KERNEL void TintBytes(uint8_t* __restrict out, const uint8_t* __restrict s, const uint8_t* __restrict tint, int bytes) {
  for (int j = 0; j < bytes; ++j) out[j] = Div255Byte(static_cast<uint16_t>(s[j] * tint[j]));
}

// Each pixel's weight a, copied into its three colour bytes.
template <int Kind>
KERNEL void Weights(uint32_t* __restrict w, const uint32_t* __restrict s, int n, uint32_t param) {
  for (int i = 0; i < n; ++i) {
    uint32_t a;
    if constexpr (Kind == SourceAlpha)
      a = param == 255 ? s[i] >> 24 : Div255((s[i] >> 24) * param);
    else
      a = (s[i] & 0xFFFFFF) ? param : 0;
    w[i] = a | a << 8 | a << 16;
  }
}

KERNEL const uint8_t* Bytes(const uint32_t* p) { return reinterpret_cast<const uint8_t*>(p); }
KERNEL uint8_t* Bytes(uint32_t* p) { return reinterpret_cast<uint8_t*>(p); }

uint32_t Spread(uint32_t a) { return a | a << 8 | a << 16; }

// The tint's factors laid out as one pixel, channel under channel.
uint32_t TintPattern(const Paint& p) { return uint32_t(p.tint[0]) << 16 | uint32_t(p.tint[1]) << 8 | p.tint[2]; }

// One row of n pixels; tint and weight hold the row-invariant patterns (see Block).
template <int Mode, int Kind, bool Tinted>
KERNEL void Row(uint32_t* d, const uint32_t* s, int n, const Paint& p, const uint32_t* tint, uint32_t* weight,
                uint32_t* scratch) {
  const uint32_t* from = s;
  if constexpr (Kind == SourceAlpha || Kind == SourceKeyed) Weights<Kind>(weight, s, n, p.param);
  if constexpr (Tinted && Kind != SourceSolid) {
    TintBytes(Bytes(scratch), Bytes(s), Bytes(tint), 4 * n);
    from = scratch;
  }
  if constexpr (Kind == SourceSolid) from = scratch;
  Combine<Mode>(Bytes(d), Bytes(from), Bytes(weight), 4 * n);
}

template <int Mode, int Kind, bool Tinted>
KERNEL void Block(uint32_t* dst, int dstStride, const uint32_t* src, int srcStride, int w, int h, const Paint& p) {
  uint32_t tint[MaxRow], weight[MaxRow], scratch[MaxRow];
  // What is the same on every row is laid out once: a solid colour, the tint, a
  // weight that does not depend on the pixel.
  if constexpr (Kind == SourceSolid) std::fill_n(scratch, w, p.colour);
  if constexpr (Tinted) std::fill_n(tint, w, TintPattern(p));
  if constexpr (Kind == SourceSolid || Kind == SourceOpaque) std::fill_n(weight, w, Spread(p.param));
  if (w == 1) {  // a single column (the wipe's soft edge): each row in a few scalar steps
    for (int y = 0; y < h; ++y, dst += dstStride, src += srcStride)
      Row<Mode, Kind, Tinted>(dst, src, 1, p, tint, weight, scratch);
    return;
  }
  for (int y = 0; y < h; ++y, dst += dstStride, src += srcStride)
    Row<Mode, Kind, Tinted>(dst, src, w, p, tint, weight, scratch);
}

// Plain copies: BlendNone with every pixel covered.
WIDE_WHERE_AVAILABLE void FillBlock(uint32_t* dst, int dstStride, const uint32_t*, int, int w, int h, const Paint& p) {
  for (int y = 0; y < h; ++y, dst += dstStride) std::fill(dst, dst + w, p.colour);
}

WIDE_WHERE_AVAILABLE void CopyBlock(uint32_t* dst, int dstStride, const uint32_t* src, int srcStride, int w, int h,
                                    const Paint&) {
  for (int y = 0; y < h; ++y, dst += dstStride, src += srcStride) {
    uint32_t* __restrict d = dst;
    const uint32_t* __restrict s = src;
    for (int i = 0; i < w; ++i) d[i] = s[i] & 0xFFFFFF;
  }
}

WIDE_WHERE_AVAILABLE void CopyTintedBlock(uint32_t* dst, int dstStride, const uint32_t* src, int srcStride, int w,
                                          int h, const Paint& p) {
  uint32_t tint[MaxRow];
  std::fill_n(tint, w, TintPattern(p));
  for (int y = 0; y < h; ++y, dst += dstStride, src += srcStride) TintBytes(Bytes(dst), Bytes(src), Bytes(tint), 4 * w);
}

template <bool Tinted>
KERNEL void KeyedCopyBlock(uint32_t* dst, int dstStride, const uint32_t* src, int srcStride, int w, int h,
                           const Paint& p) {
  uint32_t tint[MaxRow], tinted[MaxRow];
  if constexpr (Tinted) std::fill_n(tint, w, TintPattern(p));
  for (int y = 0; y < h; ++y, dst += dstStride, src += srcStride) {
    const uint32_t* from = src;
    if constexpr (Tinted) {
      TintBytes(Bytes(tinted), Bytes(src), Bytes(tint), 4 * w);
      from = tinted;
    }
    uint32_t* __restrict d = dst;
    const uint32_t* __restrict s = src;
    const uint32_t* __restrict f = from;
    for (int i = 0; i < w; ++i) d[i] = (s[i] & 0xFFFFFF) ? (f[i] & 0xFFFFFF) : d[i];
  }
}

// Only plain functions can be cloned (not templates, with Clang): one per painter,
// each with its template inlined.
#define PAINTER(name, ...)                                                                                      \
  WIDE_WHERE_AVAILABLE void name(uint32_t* dst, int dstStride, const uint32_t* src, int srcStride, int w, int h, \
                                 const Paint& p) {                                                              \
    __VA_ARGS__(dst, dstStride, src, srcStride, w, h, p);                                                       \
  }
PAINTER(KeyedCopy, KeyedCopyBlock<false>)
PAINTER(KeyedCopyTinted, KeyedCopyBlock<true>)

// A blend mode's painters, by source kind, plain and tinted.
struct ModePainters {
  BlockPainter solid, opaque[2], keyed[2], alpha[2];
};
#define MODE_PAINTERS(M)                                                                                \
  PAINTER(M##Solid, Block<Blend##M, SourceSolid, false>)                                                \
  PAINTER(M##Opaque, Block<Blend##M, SourceOpaque, false>)                                              \
  PAINTER(M##OpaqueTinted, Block<Blend##M, SourceOpaque, true>)                                         \
  PAINTER(M##Keyed, Block<Blend##M, SourceKeyed, false>)                                                \
  PAINTER(M##KeyedTinted, Block<Blend##M, SourceKeyed, true>)                                           \
  PAINTER(M##Alpha, Block<Blend##M, SourceAlpha, false>)                                                \
  PAINTER(M##AlphaTinted, Block<Blend##M, SourceAlpha, true>)                                           \
  const ModePainters M##Painters{M##Solid, {M##Opaque, M##OpaqueTinted}, {M##Keyed, M##KeyedTinted}, \
                                 {M##Alpha, M##AlphaTinted}};
MODE_PAINTERS(Alpha)
MODE_PAINTERS(Add)
MODE_PAINTERS(Subtract)
#undef MODE_PAINTERS
#undef PAINTER

BlockPainter PickFor(const ModePainters& m, SourceKind kind, bool tinted) {
  switch (kind) {
    case SourceSolid:
      return m.solid;
    case SourceOpaque:
      return m.opaque[tinted];
    case SourceKeyed:
      return m.keyed[tinted];
    case SourceAlpha:
      return m.alpha[tinted];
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
    if (kind == SourceOpaque) return tinted ? CopyTintedBlock : CopyBlock;
    if (kind == SourceKeyed) return tinted ? KeyedCopyTinted : KeyedCopy;
  }
  switch (drawState.mode) {
    case BlendAdd:
      return PickFor(AddPainters, kind, tinted);
    case BlendSubtract:
      return PickFor(SubtractPainters, kind, tinted);
    default:
      return PickFor(AlphaPainters, kind, tinted);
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
