// SSE2 implementations of the curve-graded looks' SIMD variants.
//
// Each works on blocks of whole 4-pixel groups: the table look-ups (curves,
// composed per-channel maps, the burn) are done byte by byte in place, the
// arithmetic on 16 bytes at a time in 16-bit lanes. Every product is of two
// bytes (at most 65025), so a 16-bit low product shifted logically is exact.
// Pixels after the last whole group go through the scalar pixel model.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86

#include <emmintrin.h>

#include <array>

#include "engine/curve_looks.h"
#include "engine/curve_looks_pixel.h"

namespace lumoconv2 {

namespace {

constexpr std::size_t kBlock = 64;  // pixels per block: frame and masks stay in L1

struct Lanes {
  __m128i lo, hi;  // pixels 0-1 and 2-3 of a group as 16-bit lanes
};

inline Lanes Load(const uint8_t* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i z = _mm_setzero_si128();
  return {_mm_unpacklo_epi8(v, z), _mm_unpackhi_epi8(v, z)};
}
inline void Store(uint8_t* p, __m128i lo, __m128i hi) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(lo, hi));
}

const __m128i k255 = _mm_set1_epi16(255);

inline __m128i MulShift(__m128i a, __m128i b, int shift) {
  return _mm_srli_epi16(_mm_mullo_epi16(a, b), shift);
}
// 255 - (((255 - v) * (255 - m)) >> shift)
inline __m128i ScreenShift(__m128i v, __m128i m, int shift) {
  return _mm_sub_epi16(k255, MulShift(_mm_sub_epi16(k255, v), _mm_sub_epi16(k255, m), shift));
}
inline __m128i Overlay128V(__m128i v, __m128i m) {
  const __m128i screenSide = _mm_cmpgt_epi16(v, _mm_set1_epi16(128));
  const __m128i mul = MulShift(v, m, 7);
  const __m128i scr = ScreenShift(v, m, 7);
  return _mm_or_si128(_mm_and_si128(screenSide, scr), _mm_andnot_si128(screenSide, mul));
}
inline __m128i SoftenV(__m128i v, __m128i o) {
  const __m128i s = _mm_add_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(78)), _mm_mullo_epi16(o, _mm_set1_epi16(50)));
  return _mm_min_epi16(_mm_srli_epi16(s, 7), k255);
}
// Grey (76 R + 150 G + 29 B) >> 8 of each pixel, repeated in its four lanes.
inline __m128i GreyV(__m128i px) {
  const __m128i w = _mm_setr_epi16(29, 150, 76, 0, 29, 150, 76, 0);
  __m128i t = _mm_madd_epi16(px, w);
  t = _mm_add_epi32(t, _mm_shuffle_epi32(t, _MM_SHUFFLE(2, 3, 0, 1)));
  t = _mm_srli_epi32(t, 8);
  t = _mm_shufflelo_epi16(t, _MM_SHUFFLE(0, 0, 0, 0));
  return _mm_shufflehi_epi16(t, _MM_SHUFFLE(0, 0, 0, 0));
}

// Replaces every byte by map[channel][byte] over `count` pixels.
inline void MapBytes(uint8_t* p, std::size_t count, const uint8_t* b, const uint8_t* g, const uint8_t* r,
                     const uint8_t* a) {
  for (std::size_t i = 0; i < count; ++i, p += 4) {
    p[0] = b[p[0]];
    p[1] = g[p[1]];
    p[2] = r[p[2]];
    if (a) p[3] = a[p[3]];
  }
}

// Walks whole blocks of 4-pixel groups, then hands the remainder to `tail`.
template <class Block, class Tail>
void Walk(uint8_t* frame, std::size_t n, Block block, Tail tail) {
  const std::size_t whole = n & ~std::size_t{3};
  for (std::size_t start = 0; start < whole; start += kBlock) {
    const std::size_t count = whole - start < kBlock ? whole - start : kBlock;
    block(start, count);
  }
  for (std::size_t i = whole; i < n; ++i) tail(i * 4);
}

// Per-channel composed maps, built once: type 4 tint+curve (alpha: tint only),
// type 8 floored curve (alpha: 255).
struct ComposedMaps {
  uint8_t tint[4][256];
  uint8_t floored[4][256];
  ComposedMaps() {
    for (int x = 0; x < 256; ++x) {
      for (int k = 0; k < 3; ++k) {
        tint[k][x] = CurveFor(kTintScreenCurves, k)[TintStep(x, kTintScreenTint[k])];
        const int c = kCurveDarkenCurve[x];
        floored[k][x] = static_cast<uint8_t>(c > kCurveDarkenFloor[k] ? c : kCurveDarkenFloor[k]);
      }
      tint[3][x] = static_cast<uint8_t>(TintStep(x, 255));
      floored[3][x] = 255;
    }
  }
};
const ComposedMaps& Maps() {
  static const ComposedMaps maps;  // thread-safe one-time construction
  return maps;
}

}  // namespace

void CurveOverlayRun_sse2(uint8_t* frame, std::size_t n, uint8_t* const* masks) {
  const uint8_t* m0 = masks[0];
  const uint8_t* m1 = masks[1];
  const ChannelCurves& c = kCurveOverlayCurves;
  Walk(frame, n,
       [&](std::size_t start, std::size_t count) {
         uint8_t* p = frame + start * 4;
         MapBytes(p, count, c.blue, c.green, c.red, nullptr);
         for (std::size_t i = 0; i < count * 4; i += 16) {
           Lanes v = Load(p + i), a = Load(m0 + start * 4 + i), b = Load(m1 + start * 4 + i);
           v.lo = SoftenV(v.lo, Overlay128V(v.lo, a.lo));
           v.hi = SoftenV(v.hi, Overlay128V(v.hi, a.hi));
           v.lo = SoftenV(v.lo, Overlay128V(v.lo, b.lo));
           v.hi = SoftenV(v.hi, Overlay128V(v.hi, b.hi));
           Store(p + i, v.lo, v.hi);
         }
       },
       [&](std::size_t o) { CurveOverlayPixel<true>(frame + o, m0 + o, m1 + o); });
}

void TintScreenRun_sse2(uint8_t* frame, std::size_t n, uint8_t* const* masks) {
  const uint8_t* m0 = masks[0];
  const uint8_t* m1 = masks[1];
  const ComposedMaps& maps = Maps();
  Walk(frame, n,
       [&](std::size_t start, std::size_t count) {
         uint8_t* p = frame + start * 4;
         MapBytes(p, count, maps.tint[0], maps.tint[1], maps.tint[2], maps.tint[3]);
         for (std::size_t i = 0; i < count * 4; i += 16) {
           Lanes v = Load(p + i), a = Load(m0 + start * 4 + i), b = Load(m1 + start * 4 + i);
           Store(p + i, ScreenShift(ScreenShift(v.lo, a.lo, 8), b.lo, 8),
                 ScreenShift(ScreenShift(v.hi, a.hi, 8), b.hi, 8));
         }
       },
       [&](std::size_t o) { TintScreenPixel<true>(frame + o, m0 + o, m1 + o); });
}

void FadeScreenRun_sse2(uint8_t* frame, std::size_t n, uint8_t* const* masks) {
  const uint8_t* m0 = masks[0];
  const uint8_t* m1 = masks[1];
  const uint8_t* m2 = masks[2];
  const __m128i alpha255 = _mm_set1_epi32(static_cast<int>(0xff000000u));
  Walk(frame, n,
       [&](std::size_t start, std::size_t count) {
         uint8_t* p = frame + start * 4;
         // Partial multiply and the pull toward grey; alpha becomes 255.
         for (std::size_t i = 0; i < count * 4; i += 16) {
           Lanes v = Load(p + i), a = Load(m0 + start * 4 + i);
           __m128i half[2] = {v.lo, v.hi};
           const __m128i ah[2] = {a.lo, a.hi};
           for (int h = 0; h < 2; ++h) {
             __m128i x = _mm_add_epi16(_mm_mullo_epi16(MulShift(ah[h], half[h], 8), _mm_set1_epi16(83)),
                                       _mm_mullo_epi16(half[h], _mm_set1_epi16(45)));
             x = _mm_srli_epi16(x, 7);
             const __m128i grey = GreyV(x);
             x = _mm_add_epi16(_mm_mullo_epi16(x, _mm_set1_epi16(69)), _mm_mullo_epi16(grey, _mm_set1_epi16(59)));
             half[h] = _mm_min_epi16(_mm_srli_epi16(x, 7), k255);
           }
           _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i),
                            _mm_or_si128(_mm_packus_epi16(half[0], half[1]), alpha255));
         }
         MapBytes(p, count, kFadeScreenCurve, kFadeScreenCurve, kFadeScreenCurve, nullptr);
         for (std::size_t i = 0; i < count * 4; i += 16) {
           Lanes v = Load(p + i), b = Load(m1 + start * 4 + i), c = Load(m2 + start * 4 + i);
           Store(p + i, ScreenShift(ScreenShift(v.lo, b.lo, 8), c.lo, 8),
                 ScreenShift(ScreenShift(v.hi, b.hi, 8), c.hi, 8));
         }
       },
       [&](std::size_t o) { FadeScreenPixel<true>(frame + o, m0 + o, m1 + o, m2 + o); });
}

void ScreenCurveRun_sse2(uint8_t* frame, std::size_t n, uint8_t* const* masks) {
  const uint8_t* m0 = masks[0];
  const ChannelCurves& c = kScreenCurveCurves;
  Walk(frame, n,
       [&](std::size_t start, std::size_t count) {
         uint8_t* p = frame + start * 4;
         for (std::size_t i = 0; i < count * 4; i += 16) {
           Lanes v = Load(p + i), m = Load(m0 + start * 4 + i);
           Store(p + i, ScreenShift(v.lo, m.lo, 8), ScreenShift(v.hi, m.hi, 8));
         }
         MapBytes(p, count, c.blue, c.green, c.red, nullptr);
       },
       [&](std::size_t o) { ScreenCurvePixel<true>(frame + o, m0 + o); });
}

void CurveDarkenRun_sse2(uint8_t* frame, std::size_t n, uint8_t* const* masks) {
  const uint8_t* m0 = masks[0];
  const uint8_t* m1 = masks[1];
  const ComposedMaps& maps = Maps();
  Walk(frame, n,
       [&](std::size_t start, std::size_t count) {
         uint8_t* p = frame + start * 4;
         MapBytes(p, count, maps.floored[0], maps.floored[1], maps.floored[2], maps.floored[3]);
         for (std::size_t i = 0; i < count * 4; i += 16) {
           Lanes v = Load(p + i), a = Load(m0 + start * 4 + i), b = Load(m1 + start * 4 + i);
           __m128i lo = _mm_add_epi16(_mm_mullo_epi16(MulShift(a.lo, v.lo, 8), _mm_set1_epi16(50)),
                                      _mm_mullo_epi16(v.lo, _mm_set1_epi16(78)));
           __m128i hi = _mm_add_epi16(_mm_mullo_epi16(MulShift(a.hi, v.hi, 8), _mm_set1_epi16(50)),
                                      _mm_mullo_epi16(v.hi, _mm_set1_epi16(78)));
           lo = _mm_min_epi16(_mm_srli_epi16(lo, 7), b.lo);
           hi = _mm_min_epi16(_mm_srli_epi16(hi, 7), b.hi);
           Store(p + i, lo, hi);
         }
       },
       [&](std::size_t o) { CurveDarkenPixel<true>(frame + o, m0 + o, m1 + o); });
}

void BurnScreenRun_sse2(uint8_t* frame, std::size_t n, uint8_t* const* masks) {
  const uint8_t* m0 = masks[0];
  const uint8_t* m1 = masks[1];
  const uint16_t* r = ReciprocalTable();
  const ChannelCurves& c = kBurnScreenCurves;
  Walk(frame, n,
       [&](std::size_t start, std::size_t count) {
         uint8_t* p = frame + start * 4;
         const uint8_t* a = m0 + start * 4;
         for (std::size_t i = 0; i < count * 4; i += 4) {
           p[i + 0] = c.blue[Burn(p[i + 0], a[i + 0], r)];
           p[i + 1] = c.green[Burn(p[i + 1], a[i + 1], r)];
           p[i + 2] = c.red[Burn(p[i + 2], a[i + 2], r)];
         }
         for (std::size_t i = 0; i < count * 4; i += 16) {
           Lanes v = Load(p + i), b = Load(m1 + start * 4 + i);
           Store(p + i, ScreenShift(GreyV(v.lo), b.lo, 8), ScreenShift(GreyV(v.hi), b.hi, 8));
         }
       },
       [&](std::size_t o) { BurnScreenPixel<true>(frame + o, m0 + o, m1 + o); });
}

}  // namespace lumoconv2

#endif  // LUMOCONV2_ARCH_X86
