// Packed RGB to YV12 row-pair kernels, written once over a register
// abstraction V and instantiated for SSE2 (8 blocks per step), AVX2 (16
// blocks per step) and AVX-512 (32 blocks per step) in their own translation
// units.
//
// Every source is brought to two 32-bit lane sets per vector of pixels: P
// holds the 16-bit pair (slot 0, slot 2) of each pixel and Q (slot 1, slot 3);
// a source says which slot holds B, G and R (the others meet a zero
// coefficient). One multiply-add per lane set against the coefficients then
// gives exact 32-bit sums of the scalar formula, for luma per pixel and, from
// the two rows' block sums, for U and V per block.
//
// V provides the operations of lanes_sse2.h / lanes_avx2.h / lanes_avx512.h and:
//   kBlocks                blocks per step (half a vector's pixels)
//   Source<F>              kSlotB, kSlotG, kSlotR, kBytes and Load(s, Pixels<V>*),
//                          the kBlocks pixels of one half step
//   LoadWords(s)           see WordsSource
//   Luma(d0, d1)           two vectors of 32-bit luma sums -> their >> 8, 16-bit
//   BlockSums(a0, a1, b0, b1)  2 x 2 block sums of the two rows' lanes
//   StoreLuma(lo, hi, y)
//   StoreChroma(us, vs, u, v)  U - 128, V - 128 of the two half steps (32-bit
//                          lanes) -> kBlocks bytes each of U and V
#ifndef LUMOCONV2_CONVERT_RGB_TO_YV12_SIMD_H
#define LUMOCONV2_CONVERT_RGB_TO_YV12_SIMD_H

#include <cstdint>
#include <type_traits>

#include "common/isa_namespace.h"
#include "convert/rgb_to_yv12.h"

namespace lumoconv2::rgb_simd {
LUMOCONV2_ISA_BEGIN

// Pixels of one row: vector k holds the k-th half of them.
template <class V>
struct Pixels {
  typename V::Reg p[2], q[2];
};

// 15/16-bit words: P = (B, R), Q = (G, 0), fields widened by the shift alone.
// V::LoadWords(s) orders the words so that the (in-lane) 16-bit unpacks give
// the pixels of vector 0, then those of vector 1.
template <class V, RgbFormat F>
struct WordsSource {
  static constexpr int kSlotB = 0, kSlotG = 1, kSlotR = 2, kBytes = 2;
  static constexpr int kGreenBits = F == RgbFormat::kRgb555 ? 5 : 6;
  static void Load(const uint8_t* s, Pixels<V>* px) {
    using R = typename V::Reg;
    const R m5 = V::Set16(0xF8);
    const R w = V::LoadWords(s);
    const R b = V::And(V::template Shl<3>(w), m5);
    const R g = kGreenBits == 5 ? V::And(V::template Shr<2>(w), m5)
                                : V::And(V::template Shr<3>(w), V::Set16(0xFC));
    const R r = kGreenBits == 5 ? V::And(V::template Shr<7>(w), m5) : V::And(V::template Shr<8>(w), m5);
    px->p[0] = V::ZipLo16(b, r);
    px->p[1] = V::ZipHi16(b, r);
    px->q[0] = V::ZipLo16(g, V::Zero());
    px->q[1] = V::ZipHi16(g, V::Zero());
  }
};

// V's source for format F by the format's pixel size: Bytes4 (4-byte pixels),
// Bytes3 (B, G, R) or the shared word source.
template <class V, RgbFormat F, class Bytes4, class Bytes3>
using SourceKind = std::conditional_t<RgbLayout<F>::kBytes == 4, Bytes4,
                                      std::conditional_t<RgbLayout<F>::kBytes == 3, Bytes3, WordsSource<V, F>>>;

// Coefficients of one of Y, U, V for the lane sets P and Q.
template <class V>
struct LanePair {
  typename V::Reg p, q;
};

template <class V, class S>
inline LanePair<V> Coefficients(int cb, int cg, int cr) {
  int c[4] = {0, 0, 0, 0};  // indexed by slot
  c[S::kSlotB] = cb;
  c[S::kSlotG] = cg;
  c[S::kSlotR] = cr;
  auto pair = [](int lo, int hi) {
    return V::Set32(static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(hi)) << 16) |
                                         static_cast<uint16_t>(lo)));
  };
  return {pair(c[0], c[2]), pair(c[1], c[3])};
}

template <class V>
inline typename V::Reg Dot(typename V::Reg p, typename V::Reg q, const LanePair<V>& c) {
  return V::DotAdd(V::Madd(p, c.p), q, c.q);
}

template <class V, RgbFormat F>
int64_t Row(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v,
            int64_t blocks) {
  using R = typename V::Reg;
  using S = typename V::template Source<F>;
  constexpr int64_t n = V::kBlocks;
  const LanePair<V> cy = Coefficients<V, S>(kLumaB, kLumaG, kLumaR);
  const LanePair<V> cu = Coefficients<V, S>(kUB, kUG, kUR);
  const LanePair<V> cv = Coefficients<V, S>(kVB, kVG, kVR);
  const int64_t steps = blocks / n;
  for (int64_t i = 0; i < steps; ++i) {
    R ya[2], yb[2], us[2], vs[2];
    for (int h = 0; h < 2; ++h) {
      Pixels<V> a, b;
      S::Load(s0 + (2 * n * i + n * h) * S::kBytes, &a);
      S::Load(s1 + (2 * n * i + n * h) * S::kBytes, &b);
      ya[h] = V::Luma(Dot<V>(a.p[0], a.q[0], cy), Dot<V>(a.p[1], a.q[1], cy));
      yb[h] = V::Luma(Dot<V>(b.p[0], b.q[0], cy), Dot<V>(b.p[1], b.q[1], cy));
      const R sp = V::BlockSums(a.p[0], a.p[1], b.p[0], b.p[1]);
      const R sq = V::BlockSums(a.q[0], a.q[1], b.q[0], b.q[1]);
      us[h] = V::template Sar32<10>(Dot<V>(sp, sq, cu));  // arithmetic: rounds toward -infinity
      vs[h] = V::template Sar32<10>(Dot<V>(sp, sq, cv));
    }
    V::StoreLuma(ya[0], ya[1], y0 + 2 * n * i);
    V::StoreLuma(yb[0], yb[1], y1 + 2 * n * i);
    V::StoreChroma(us, vs, u + n * i, v + n * i);
  }
  return steps * n;
}

// The kernel of a format over V.
template <class V>
RgbToYv12RowFn RowFor(RgbFormat format) {
  switch (format) {
    case RgbFormat::kRgb24: return Row<V, RgbFormat::kRgb24>;
    case RgbFormat::kRgb32: return Row<V, RgbFormat::kRgb32>;
    case RgbFormat::kAbgr: return Row<V, RgbFormat::kAbgr>;
    case RgbFormat::kArgb: return Row<V, RgbFormat::kArgb>;
    case RgbFormat::kRgba: return Row<V, RgbFormat::kRgba>;
    case RgbFormat::kRgb555: return Row<V, RgbFormat::kRgb555>;
    case RgbFormat::kRgb565: return Row<V, RgbFormat::kRgb565>;
  }
  return nullptr;
}

LUMOCONV2_ISA_END
}  // namespace lumoconv2::rgb_simd

#endif
