// 4-byte RGB -> Y'CbCr row bodies of LC2ConvertFrame over register traits V,
// instantiated in frame_convert_rgb_to_yuv_sse2.cc (16 pixels per step) and
// _avx2.cc (32). The pixels past the last whole step go through the scalar
// model. A pixel's bytes 0, 2 and 1, 3 are taken as two pairs of 16-bit lanes,
// so one pair-sum multiply (Madd) per pair gives its exact 32-bit weighted sum.
// Traits with kDotAdd and DotAdd(acc, a, w) (a fused Madd and 32-bit add) use
// that instead.
//
// V provides the lanes_sse2.h / lanes_avx2.h operations and:
//   kChunk                   bytes of one load (kPixels = kChunk)
// and, for the 3-byte layouts (the _AND_3 row sets):
//   LoadPixels3(p)           kChunk / 4 3-byte pixels at p as 4-byte groups
//                            (their fourth bytes any value: no weight takes them)
//   kSlack3                  pixels past a step that LoadPixels3 may read
//   PackLuma(r0, r1)         two loads' 32-bit results as 16-bit
//   StoreLuma(y, p0, p1)     two PackLuma results as kPixels bytes
//   PairSum(a, b)            sums of adjacent 32-bit elements, per 128-bit lane of a, then of b
//   StoreChroma(c, e0, e1)   two PairSum results as kPixels / 2 bytes
#ifndef LUMOCONV2_CONVERT_FRAME_CONVERT_RGB_TO_YUV_SIMD_H
#define LUMOCONV2_CONVERT_FRAME_CONVERT_RGB_TO_YUV_SIMD_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "convert/frame_convert_rgb_to_yuv.h"

namespace lumoconv2::frame::rgb_yuv_simd {
LUMOCONV2_ISA_BEGIN

template <class V, class = void>
struct HasDotAdd : std::false_type {};
template <class V>
struct HasDotAdd<V, std::void_t<decltype(V::kDotAdd)>> : std::bool_constant<V::kDotAdd> {};

// acc + the 16-bit pair sums of a * w, per 32-bit element.
template <class V>
typename V::Reg MaddAdd(typename V::Reg acc, typename V::Reg a, typename V::Reg w) {
  if constexpr (HasDotAdd<V>::value) return V::DotAdd(acc, a, w);
  else return V::Add32(acc, V::Madd(a, w));
}

// Weight of byte position p of layout L.
template <class L>
constexpr int32_t WeightAt(const int32_t w[3], int p) {
  return p == L::kR ? w[0] : (p == L::kG ? w[1] : (p == L::kB ? w[2] : 0));
}

// Weights of the (byte 0, byte 2) and (byte 1, byte 3) lane pairs.
template <class V, class L>
struct PairWeights {
  typename V::Reg even, odd;
  explicit PairWeights(const int32_t w[3])
      : even(V::Set32(Pair(WeightAt<L>(w, 0), WeightAt<L>(w, 2)))),
        odd(V::Set32(Pair(WeightAt<L>(w, 1), WeightAt<L>(w, 3)))) {}
  static int32_t Pair(int32_t lo, int32_t hi) {
    return static_cast<int32_t>((static_cast<uint32_t>(lo) & 0xffffu) | static_cast<uint32_t>(hi) << 16);
  }
  // c + the weighted sums of (byte 0, byte 2) and (byte 1, byte 3) lane pairs.
  typename V::Reg Apply(typename V::Reg c, typename V::Reg b02, typename V::Reg b13) const {
    return MaddAdd<V>(MaddAdd<V>(c, b02, even), b13, odd);
  }
};

// kChunk / 4 pixels from pixel `at` on, as 4-byte groups.
template <class V, class L>
typename V::Reg LoadPixels(const uint8_t* src, std::ptrdiff_t at) {
  if constexpr (L::kBytes == 4) return V::Load(src + 4 * at);
  else return V::LoadPixels3(src + 3 * at);
}
// Pixels a step needs in the row beyond its own.
template <class V, class L>
constexpr std::ptrdiff_t StepSlack() {
  if constexpr (L::kBytes == 4) return 0;
  else return V::kSlack3;
}

template <class V, class L>
void LumaRow(uint8_t* y, const uint8_t* src, std::ptrdiff_t count, const RgbToYuvCoeffs& k) {
  using R = typename V::Reg;
  constexpr std::ptrdiff_t n = V::kChunk;  // 4 loads of n / 4 pixels
  const PairWeights<V, L> w(k.y);
  const R bytes02 = V::Set16(0xff), c = V::Set32(k.yConst);
  std::ptrdiff_t x = 0;
  for (; x + n + StepSlack<V, L>() <= count; x += n) {
    R r[4];
    for (int q = 0; q < 4; ++q) {
      const R p = LoadPixels<V, L>(src, x + q * n / 4);
      r[q] = V::template Sar32<15>(w.Apply(c, V::And(p, bytes02), V::template Shr<8>(p)));
    }
    V::StoreLuma(y + x, V::PackLuma(r[0], r[1]), V::PackLuma(r[2], r[3]));
  }
  LumaRange<L>(y, src, x, count, k);
}

// Luma of one row and its half-resolution chroma, the row standing for both
// rows of each block: (w 2h + C) >> 17 = (w h + C / 2) >> 16 for the sums h
// of a pixel pair (4:2:2, and the last row of a 4:2:0 frame of odd height).
template <class V, class L>
void SingleRow(uint8_t* y, uint8_t* u, uint8_t* v, const uint8_t* src, std::ptrdiff_t count,
               const RgbToYuvCoeffs& k) {
  using R = typename V::Reg;
  constexpr std::ptrdiff_t n = V::kChunk;
  const PairWeights<V, L> wy(k.y), wu(k.u), wv(k.v);
  const R bytes02 = V::Set16(0xff), cy = V::Set32(k.yConst), cc = V::Set32(kChromaConst / 2);
  std::ptrdiff_t x = 0;
  for (; x + n + StepSlack<V, L>() <= count; x += n) {
    R l[2], cu[2], cv[2], t = V::Zero(), p02 = V::Zero(), p13 = V::Zero();
    for (int q = 0; q < 4; ++q) {
      const R a = LoadPixels<V, L>(src, x + q * n / 4);
      const R a02 = V::And(a, bytes02), a13 = V::template Shr<8>(a);
      const R yq = V::template Sar32<15>(wy.Apply(cy, a02, a13));
      if (q & 1) {
        l[q >> 1] = V::PackLuma(t, yq);
        const R h02 = V::PairSum(p02, a02), h13 = V::PairSum(p13, a13);
        cu[q >> 1] = V::template Sar32<16>(wu.Apply(cc, h02, h13));
        cv[q >> 1] = V::template Sar32<16>(wv.Apply(cc, h02, h13));
      } else {
        t = yq;
        p02 = a02;
        p13 = a13;
      }
    }
    V::StoreLuma(y + x, l[0], l[1]);
    V::StoreChroma(u + x / 2, cu[0], cu[1]);
    V::StoreChroma(v + x / 2, cv[0], cv[1]);
  }
  LumaRange<L>(y, src, x, count, k);
  ChromaRange<L>(u, v, src, src, x, count, k);
}

// Luma of two rows and their 4:2:0 chroma in one pass over the pixels.
template <class V, class L>
void PairRow(uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v, const uint8_t* s0, const uint8_t* s1,
             std::ptrdiff_t count, const RgbToYuvCoeffs& k) {
  using R = typename V::Reg;
  constexpr std::ptrdiff_t n = V::kChunk;
  const PairWeights<V, L> wy(k.y), wu(k.u), wv(k.v);
  const R bytes02 = V::Set16(0xff), cy = V::Set32(k.yConst), cc = V::Set32(kChromaConst);
  std::ptrdiff_t x = 0;
  for (; x + n + StepSlack<V, L>() <= count; x += n) {
    R l0[2], l1[2], cu[2], cv[2], t0 = V::Zero(), t1 = V::Zero(), p02 = V::Zero(), p13 = V::Zero();
    for (int q = 0; q < 4; ++q) {
      const R a = LoadPixels<V, L>(s0, x + q * n / 4), b = LoadPixels<V, L>(s1, x + q * n / 4);
      const R a02 = V::And(a, bytes02), a13 = V::template Shr<8>(a);
      const R b02 = V::And(b, bytes02), b13 = V::template Shr<8>(b);
      const R y0q = V::template Sar32<15>(wy.Apply(cy, a02, a13));
      const R y1q = V::template Sar32<15>(wy.Apply(cy, b02, b13));
      const R s02 = V::Add(a02, b02), s13 = V::Add(a13, b13);  // two rows per pixel
      if (q & 1) {
        l0[q >> 1] = V::PackLuma(t0, y0q);
        l1[q >> 1] = V::PackLuma(t1, y1q);
        // Pixel pairs: adding 32-bit elements adds both 16-bit sums of a pair
        // (each at most 1020, so no carry crosses between them).
        const R h02 = V::PairSum(p02, s02), h13 = V::PairSum(p13, s13);
        cu[q >> 1] = V::template Sar32<17>(wu.Apply(cc, h02, h13));
        cv[q >> 1] = V::template Sar32<17>(wv.Apply(cc, h02, h13));
      } else {
        t0 = y0q;
        t1 = y1q;
        p02 = s02;
        p13 = s13;
      }
    }
    V::StoreLuma(y0 + x, l0[0], l0[1]);
    V::StoreLuma(y1 + x, l1[0], l1[1]);
    V::StoreChroma(u + x / 2, cu[0], cu[1]);
    V::StoreChroma(v + x / 2, cv[0], cv[1]);
  }
  LumaRange<L>(y0, s0, x, count, k);
  LumaRange<L>(y1, s1, x, count, k);
  ChromaRange<L>(u, v, s0, s1, x, count, k);
}

// Full-resolution chroma of one row. The block sums of a
// sample are 4 times its pixel, and (w 4p + C) >> 17 = (w p + C / 4) >> 15, so
// the luma steps give it.
template <class V, class L>
void Chroma444Row(uint8_t* u, uint8_t* v, const uint8_t* src, std::ptrdiff_t count, const RgbToYuvCoeffs& k) {
  using R = typename V::Reg;
  constexpr std::ptrdiff_t n = V::kChunk;
  const PairWeights<V, L> wu(k.u), wv(k.v);
  const R bytes02 = V::Set16(0xff), c = V::Set32(kChromaConst / 4);
  std::ptrdiff_t x = 0;
  for (; x + n + StepSlack<V, L>() <= count; x += n) {
    R cu[4], cv[4];
    for (int q = 0; q < 4; ++q) {
      const R p = LoadPixels<V, L>(src, x + q * n / 4);
      const R b02 = V::And(p, bytes02), b13 = V::template Shr<8>(p);
      cu[q] = V::template Sar32<15>(wu.Apply(c, b02, b13));
      cv[q] = V::template Sar32<15>(wv.Apply(c, b02, b13));
    }
    V::StoreLuma(u + x, V::PackLuma(cu[0], cu[1]), V::PackLuma(cu[2], cu[3]));
    V::StoreLuma(v + x, V::PackLuma(cv[0], cv[1]), V::PackLuma(cv[2], cv[3]));
  }
  Chroma444Range<L>(u, v, src, x, count, k);
}

LUMOCONV2_ISA_END
}  // namespace lumoconv2::frame::rgb_yuv_simd

// The row set of traits V, every layout.
#define LUMOCONV2_RGB_TO_YUV_ROWS(V)                                                                 \
  {{LUMOCONV2_RGB_TO_YUV_LAYOUTS(rgb_yuv_simd::LumaRow, V)},                                         \
   {LUMOCONV2_RGB_TO_YUV_LAYOUTS(rgb_yuv_simd::SingleRow, V)},                                       \
   {LUMOCONV2_RGB_TO_YUV_LAYOUTS(rgb_yuv_simd::PairRow, V)},                                         \
   {LUMOCONV2_RGB_TO_YUV_LAYOUTS(rgb_yuv_simd::Chroma444Row, V)}}
#define LUMOCONV2_RGB_TO_YUV_LAYOUTS(fn, V) \
  fn<V, BgraLayout>, fn<V, RgbaLayout>, fn<V, ArgbLayout>, fn<V, AbgrLayout>
// The same with the 3-byte rows too (traits with LoadPixels3).
#define LUMOCONV2_RGB_TO_YUV_ROWS_AND_3(V)                                                           \
  {{LUMOCONV2_RGB_TO_YUV_LAYOUTS_AND_3(rgb_yuv_simd::LumaRow, V)},                                   \
   {LUMOCONV2_RGB_TO_YUV_LAYOUTS_AND_3(rgb_yuv_simd::SingleRow, V)},                                 \
   {LUMOCONV2_RGB_TO_YUV_LAYOUTS_AND_3(rgb_yuv_simd::PairRow, V)},                                   \
   {LUMOCONV2_RGB_TO_YUV_LAYOUTS_AND_3(rgb_yuv_simd::Chroma444Row, V)}}
#define LUMOCONV2_RGB_TO_YUV_LAYOUTS_AND_3(fn, V) \
  LUMOCONV2_RGB_TO_YUV_LAYOUTS(fn, V), fn<V, Bgr24Layout>, fn<V, Rgb24Layout>

#endif
