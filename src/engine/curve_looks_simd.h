// Vector bodies of the curve-graded looks, written once over a register
// abstraction V and instantiated for SSE2 and SSSE3 (4 pixels per group), AVX2
// (8 pixels per group) and NEON in their own translation units.
//
// V provides: Reg; kPixels (pixels per group); Load(p) -> {lo, hi} 16-bit
// lanes of one group; Store(p, lo, hi); kMapsWords and, when true, kMapPixels
// and MapGroup(dst, src, words, alphaPass, alphaMap): kMapPixels pixels through the words; PairBytes(a, b, out): out[j] =
// a[j] | b[j] << 8 for the group's bytes, in order; Set1(x); Add, Sub, Xor, And, Or, Mul
// (low 16 bits), Mix7<wa, wb>(a, b) = (a * wa + b * wb) >> 7 for byte values
// and weights of sum 128, Shr7, Shr8, CmpGt, Min (signed 16-bit), Grey (per-pixel
// (29 B + 150 G + 76 R) >> 8 in all four lanes of the pixel); LoadFactors(p),
// LoadNotFactors(p) -> {lo, hi} of a group's mask bytes (their complements) in
// the form Scale(a, factor) = (a * byte) >> 8 takes; kSoftOverlayBytes and, when
// true, LoadBytes, StoreBytes and SoftOverlayBytes(v, m): Soften(v, Overlay128(v, m))
// on a group's bytes in one register.
//
// Every operand is a byte value, so products stay below 65536 and logical
// shifts of the low 16 bits are exact. Complements use x ^ 255 = 255 - x.
// Table look-ups are done byte by byte in place on blocks of whole groups;
// pixels after the last whole group go through the scalar pixel model.
#ifndef LUMOCONV2_ENGINE_CURVE_LOOKS_SIMD_H
#define LUMOCONV2_ENGINE_CURVE_LOOKS_SIMD_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/isa_namespace.h"
#include "engine/channel_words.h"
#include "engine/curve_looks_pixel.h"

namespace lumoconv2 {

// Word-wise look-up tables of the looks whose first or last step maps each
// colour byte on its own, and the burn-then-curve table of type 9. Each is
// built on first use, once per process.
const ChannelWords& CurveOverlayWords();  // type 2 curves
const ChannelWords& TintScreenWords();    // type 4 tint then curve
const uint8_t* TintScreenAlphaMap();      // type 4 alpha: tint with 255, no curve (3 bytes of padding)
const ChannelWords& FadeScreenWords();    // type 5 curve
const ChannelWords& ScreenCurveWords();   // type 7 curves
const ChannelWords& CurveDarkenWords();   // type 8 floored curve
// curve_k[Burn(x, m)], indexed [k][m][x] (type 9).
using BurnCurveTable = uint8_t[3][256][256];
const BurnCurveTable& BurnScreenBurnCurve();

namespace curve_simd {
LUMOCONV2_ISA_BEGIN

constexpr std::size_t kBlockPixels = 64;  // frame and mask blocks stay in L1

// What the look-up pass does with the alpha byte.
enum class AlphaPass { kKeep, kOpaque, kMap };

// dst = the words' map of each src pixel, `count` pixels; dst and src may be
// the same. kMap takes alpha through alphaMap.
template <AlphaPass kAlpha>
inline void MapWords(uint8_t* dst, const uint8_t* src, std::size_t count, const ChannelWords& words,
                     const uint8_t* alphaMap = nullptr) {
  for (std::size_t i = 0; i < count * 4; i += 4) {
    uint32_t w;
    std::memcpy(&w, src + i, 4);
    uint32_t top = w & 0xff000000u;
    if constexpr (kAlpha == AlphaPass::kOpaque) top = 0xff000000u;
    if constexpr (kAlpha == AlphaPass::kMap) top = uint32_t{alphaMap[w >> 24]} << 24;
    const uint32_t out = MapColour(words, w) | top;
    std::memcpy(dst + i, &out, 4);
  }
}

// The words' map of `count` pixels (a whole number of groups) from src to dst:
// by V's vector look-up where it has one (V::kMapsWords; pixels after its last
// whole step pixel by pixel), else pixel by pixel.
template <class V, AlphaPass kAlpha>
inline void MapBlock(uint8_t* dst, const uint8_t* src, std::size_t count, const ChannelWords& words,
                     const uint8_t* alphaMap = nullptr) {
  if constexpr (V::kMapsWords) {
    std::size_t i = 0;
    for (; i + V::kMapPixels <= count; i += V::kMapPixels)
      V::MapGroup(dst + i * 4, src + i * 4, words, kAlpha, alphaMap);
    MapWords<kAlpha>(dst + i * 4, src + i * 4, count - i, words, alphaMap);
  } else {
    MapWords<kAlpha>(dst, src, count, words, alphaMap);
  }
}

// Walks blocks of whole groups, then hands each remaining pixel to `tail`.
template <std::size_t kGroup, class Block, class Tail>
void Walk(std::size_t n, Block block, Tail tail) {
  const std::size_t whole = n - n % kGroup;
  for (std::size_t start = 0; start < whole; start += kBlockPixels) {
    block(start, whole - start < kBlockPixels ? whole - start : kBlockPixels);
  }
  for (std::size_t i = whole; i < n; ++i) tail(i * 4);
}

template <class V>
struct Ops {
  using R = typename V::Reg;
  static R Not(R x) { return V::Xor(x, V::Set1(255)); }
  // Overlay with divisor 128: for v > 128 complement both operands and the
  // product, which turns the multiply into the screen branch.
  static R Overlay128(R v, R m) {
    const R flip = V::And(V::CmpGt(v, V::Set1(128)), V::Set1(255));
    return V::Xor(V::Shr7(V::Mul(V::Xor(v, flip), V::Xor(m, flip))), flip);
  }
  static R Soften(R v, R o) { return V::template Mix7<78, 50>(v, o); }
  // Screens with masks given as LoadNotFactors.
  static R Screen(R v, R notM) { return Not(V::Scale(Not(v), notM)); }
  static R Screen2(R v, R notA, R notB) { return Not(V::Scale(V::Scale(Not(v), notA), notB)); }
};

template <class V>
void CurveOverlayRun(uint8_t* frame, std::size_t n, uint8_t* const* masks) {
  using O = Ops<V>;
  const uint8_t* m0 = masks[0];
  const uint8_t* m1 = masks[1];
  const ChannelWords& words = CurveOverlayWords();
  Walk<V::kPixels>(
      n,
      [&](std::size_t start, std::size_t count) {
        uint8_t* p = frame + start * 4;
        alignas(32) uint8_t tmp[kBlockPixels * 4];
        MapBlock<V, AlphaPass::kKeep>(tmp, p, count, words);
        for (std::size_t i = 0; i < count * 4; i += V::kPixels * 4) {
          if constexpr (V::kSoftOverlayBytes) {
            const auto once = V::SoftOverlayBytes(V::LoadBytes(tmp + i), V::LoadBytes(m0 + start * 4 + i));
            V::StoreBytes(p + i, V::SoftOverlayBytes(once, V::LoadBytes(m1 + start * 4 + i)));
          } else {
            auto v = V::Load(tmp + i), a = V::Load(m0 + start * 4 + i), b = V::Load(m1 + start * 4 + i);
            v.lo = O::Soften(v.lo, O::Overlay128(v.lo, a.lo));
            v.hi = O::Soften(v.hi, O::Overlay128(v.hi, a.hi));
            v.lo = O::Soften(v.lo, O::Overlay128(v.lo, b.lo));
            v.hi = O::Soften(v.hi, O::Overlay128(v.hi, b.hi));
            V::Store(p + i, v.lo, v.hi);
          }
        }
      },
      [&](std::size_t o) { CurveOverlayPixel<true>(frame + o, m0 + o, m1 + o); });
}

template <class V>
void TintScreenRun(uint8_t* frame, std::size_t n, uint8_t* const* masks) {
  using O = Ops<V>;
  const uint8_t* m0 = masks[0];
  const uint8_t* m1 = masks[1];
  const ChannelWords& words = TintScreenWords();
  const uint8_t* alphaMap = TintScreenAlphaMap();
  Walk<V::kPixels>(
      n,
      [&](std::size_t start, std::size_t count) {
        uint8_t* p = frame + start * 4;
        alignas(32) uint8_t tmp[kBlockPixels * 4];
        MapBlock<V, AlphaPass::kMap>(tmp, p, count, words, alphaMap);
        for (std::size_t i = 0; i < count * 4; i += V::kPixels * 4) {
          auto v = V::Load(tmp + i), a = V::LoadNotFactors(m0 + start * 4 + i),
               b = V::LoadNotFactors(m1 + start * 4 + i);
          V::Store(p + i, O::Screen2(v.lo, a.lo, b.lo), O::Screen2(v.hi, a.hi, b.hi));
        }
      },
      [&](std::size_t o) { TintScreenPixel<true>(frame + o, m0 + o, m1 + o); });
}

template <class V>
void FadeScreenRun(uint8_t* frame, std::size_t n, uint8_t* const* masks) {
  using O = Ops<V>;
  const uint8_t* m0 = masks[0];
  const uint8_t* m1 = masks[1];
  const uint8_t* m2 = masks[2];
  const ChannelWords& words = FadeScreenWords();
  Walk<V::kPixels>(
      n,
      [&](std::size_t start, std::size_t count) {
        uint8_t* p = frame + start * 4;
        alignas(32) uint8_t tmp[kBlockPixels * 4];
        // Partial multiply and the pull toward grey.
        for (std::size_t i = 0; i < count * 4; i += V::kPixels * 4) {
          auto v = V::Load(p + i), a = V::LoadFactors(m0 + start * 4 + i);
          typename V::Reg half[2] = {v.lo, v.hi};
          const typename V::Reg ah[2] = {a.lo, a.hi};
          for (int h = 0; h < 2; ++h) {
            auto x = V::template Mix7<83, 45>(V::Scale(half[h], ah[h]), half[h]);
            half[h] = V::template Mix7<69, 59>(x, V::Grey(x));
          }
          V::Store(tmp + i, half[0], half[1]);
        }
        // Curve on the colour bytes; alpha becomes 255, which both screens keep.
        MapBlock<V, AlphaPass::kOpaque>(p, tmp, count, words);
        for (std::size_t i = 0; i < count * 4; i += V::kPixels * 4) {
          auto v = V::Load(p + i), b = V::LoadNotFactors(m1 + start * 4 + i),
               c = V::LoadNotFactors(m2 + start * 4 + i);
          V::Store(p + i, O::Screen2(v.lo, b.lo, c.lo), O::Screen2(v.hi, b.hi, c.hi));
        }
      },
      [&](std::size_t o) { FadeScreenPixel<true>(frame + o, m0 + o, m1 + o, m2 + o); });
}

template <class V>
void ScreenCurveRun(uint8_t* frame, std::size_t n, uint8_t* const* masks) {
  using O = Ops<V>;
  const uint8_t* m0 = masks[0];
  const ChannelWords& words = ScreenCurveWords();
  Walk<V::kPixels>(
      n,
      [&](std::size_t start, std::size_t count) {
        uint8_t* p = frame + start * 4;
        alignas(32) uint8_t tmp[kBlockPixels * 4];
        for (std::size_t i = 0; i < count * 4; i += V::kPixels * 4) {
          auto v = V::Load(p + i), m = V::LoadNotFactors(m0 + start * 4 + i);
          V::Store(tmp + i, O::Screen(v.lo, m.lo), O::Screen(v.hi, m.hi));
        }
        MapBlock<V, AlphaPass::kKeep>(p, tmp, count, words);
      },
      [&](std::size_t o) { ScreenCurvePixel<true>(frame + o, m0 + o); });
}

template <class V>
void CurveDarkenRun(uint8_t* frame, std::size_t n, uint8_t* const* masks) {
  const uint8_t* m0 = masks[0];
  const uint8_t* m1 = masks[1];
  const ChannelWords& words = CurveDarkenWords();
  Walk<V::kPixels>(
      n,
      [&](std::size_t start, std::size_t count) {
        uint8_t* p = frame + start * 4;
        alignas(32) uint8_t tmp[kBlockPixels * 4];
        MapBlock<V, AlphaPass::kOpaque>(tmp, p, count, words);
        for (std::size_t i = 0; i < count * 4; i += V::kPixels * 4) {
          auto v = V::Load(tmp + i), a = V::LoadFactors(m0 + start * 4 + i), b = V::Load(m1 + start * 4 + i);
          auto darken = [](typename V::Reg x, typename V::Reg am, typename V::Reg bm) {
            const auto s = V::template Mix7<50, 78>(V::Scale(x, am), x);
            return V::Min(s, bm);
          };
          V::Store(p + i, darken(v.lo, a.lo, b.lo), darken(v.hi, a.hi, b.hi));
        }
      },
      [&](std::size_t o) { CurveDarkenPixel<true>(frame + o, m0 + o, m1 + o); });
}

template <class V>
void BurnScreenRun(uint8_t* frame, std::size_t n, uint8_t* const* masks) {
  using O = Ops<V>;
  const uint8_t* m0 = masks[0];
  const uint8_t* m1 = masks[1];
  const BurnCurveTable& burnCurve = BurnScreenBurnCurve();
  Walk<V::kPixels>(
      n,
      [&](std::size_t start, std::size_t count) {
        uint8_t* p = frame + start * 4;
        const uint8_t* a = m0 + start * 4;
        // Table index of every byte, mask byte * 256 + frame byte, built with
        // vectors; then one look-up per colour byte.
        alignas(32) uint16_t index[kBlockPixels * 4];
        for (std::size_t i = 0; i < count * 4; i += V::kPixels * 4) V::PairBytes(p + i, a + i, index + i);
        alignas(32) uint8_t tmp[kBlockPixels * 4];
        const uint8_t* blue = &burnCurve[0][0][0];
        const uint8_t* green = &burnCurve[1][0][0];
        const uint8_t* red = &burnCurve[2][0][0];
        for (std::size_t i = 0; i < count * 4; i += 4) {
          const uint32_t out = uint32_t{blue[index[i + 0]]} | uint32_t{green[index[i + 1]]} << 8 |
                               uint32_t{red[index[i + 2]]} << 16;
          std::memcpy(tmp + i, &out, 4);  // alpha 0: the grey ignores it
        }
        for (std::size_t i = 0; i < count * 4; i += V::kPixels * 4) {
          auto v = V::Load(tmp + i), b = V::LoadNotFactors(m1 + start * 4 + i);
          V::Store(p + i, O::Screen(V::Grey(v.lo), b.lo), O::Screen(V::Grey(v.hi), b.hi));
        }
      },
      [&](std::size_t o) { BurnScreenPixel<true>(frame + o, m0 + o, m1 + o); });
}

LUMOCONV2_ISA_END
}  // namespace curve_simd
}  // namespace lumoconv2

#endif
