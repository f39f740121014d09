// YV12 -> packed RGB row kernels, written once over a register abstraction V
// and instantiated for SSE2 (16 pixels per step) and AVX2 (32 pixels per step)
// in their own translation units; the pixels past the last whole step go
// through the scalar row models.
//
// Each 16-bit lane holds one 2-pixel block: the even and the odd pixel of the
// block sit in two vectors beside their chroma sample, so chroma is never
// duplicated. The table method's exact 32-bit products a * f are split into
// 16-bit parts from 8a (which fits 16 bits): h = mulhi(8a, f) = floor(a f / 8192)
// and 8l = mullo(8a, f) = 8 (a f mod 8192), so
// floor((pY + pC) / 8192) = hY + hC + carry out of the 16-bit sum 8lY + 8lC.
//
// V provides kPixels, the element-wise operations of lanes_sse2.h /
// lanes_avx2.h (16-bit lanes), and the ISA-specific pieces:
//   LoadChroma(u)          kPixels / 2 chroma bytes widened to 16-bit lanes
//   PackInterleave(e, o)   clamps to 0..255, kPixels bytes in pixel order
//   Store4(dst, c0..c3)    interleaves four byte planes into 4-byte pixels
//   StoreRgb24(dst, b, g, r)  three byte planes into 3-byte pixels
//   ScanAdd(t, in)         in + inclusive prefix sum of t over the lanes;
//                          `in` (the same in every lane) becomes in + total
#ifndef LUMOCONV2_CONVERT_YV12_TO_RGB_SIMD_H
#define LUMOCONV2_CONVERT_YV12_TO_RGB_SIMD_H

#include <cstddef>
#include <cstdint>

#include "common/isa_namespace.h"
#include "convert/yv12_to_rgb.h"

namespace lumoconv2::yuv::yv12_simd {
LUMOCONV2_ISA_BEGIN

// Y - 16 of the even and the odd pixels, U - 128, V - 128, one block per lane.
template <class V>
struct Blocks {
  typename V::Reg ye, yo, uc, vc;
};

template <class V>
inline Blocks<V> LoadBlocks(const uint8_t* y, const uint8_t* u, const uint8_t* v) {
  const typename V::Reg c16 = V::Set16(16), c128 = V::Set16(128);
  const typename V::Reg yb = V::Load(y);
  return {V::Sub(V::And(yb, V::Set16(0xff)), c16), V::Sub(V::template Shr<8>(yb), c16),
          V::Sub(V::LoadChroma(u), c128), V::Sub(V::LoadChroma(v), c128)};
}

// Channel values (unclamped 16-bit) of the even and the odd pixels.
template <class V>
struct Pair {
  typename V::Reg e, o;
};
template <class V>
struct Channels {
  Pair<V> b, g, r;
};

// Fixed point: every sum fits 16 bits except 74 Yc + 129 Uc above 32767,
// where the saturated sum still gives B > 255.
template <class V>
inline Channels<V> FixedPoint(const Blocks<V>& k) {
  using R = typename V::Reg;
  const R f74 = V::Set16(74);
  const R ye = V::MulLo(k.ye, f74), yo = V::MulLo(k.yo, f74);
  const R rc = V::MulLo(k.vc, V::Set16(102));
  const R gc = V::Add(V::MulLo(k.uc, V::Set16(-25)), V::MulLo(k.vc, V::Set16(-52)));
  const R bc = V::MulLo(k.uc, V::Set16(129));
  auto shift = [](R v) { return V::template Sar<6>(v); };
  return {{shift(V::AddSat(ye, bc)), shift(V::AddSat(yo, bc))},
          {shift(V::Add(ye, gc)), shift(V::Add(yo, gc))},
          {shift(V::Add(ye, rc)), shift(V::Add(yo, rc))}};
}

// a * f = 8192 h + l, 0 <= l < 8192, from a8 = 8a: h exact, l kept as 8l.
template <class V>
struct Split {
  typename V::Reg h, l8;
};
template <class V>
inline Split<V> SplitProduct(typename V::Reg a8, int16_t f) {
  const typename V::Reg factor = V::Set16(f);
  return {V::MulHi(a8, factor), V::MulLo(a8, factor)};
}
// Carry out of the unsigned 16-bit sum a + b of two multiples of 8: bit 16 of
// a + b + 1, which the unsigned average keeps.
template <class V>
inline typename V::Reg CarryOut(typename V::Reg a, typename V::Reg b) {
  return V::template Shr<15>(V::AvgU(a, b));
}

// The carry out of 8lY + 8lC is 8lY > 65535 - 8lC = ~8lC, unsigned; with bit
// 15 of both sides flipped it becomes a signed compare. Each side's key is
// formed once: the luma one serves three channels, the chroma one every
// pixel of its block in both rows.
template <class V>
inline typename V::Reg LumaKey(const Split<V>& y) {
  return V::Xor(y.l8, V::Set16(-0x8000));
}
template <class V>
inline typename V::Reg ChromaKey(const Split<V>& c) {
  return V::Xor(c.l8, V::Set16(0x7fff));
}
// hY + hC + carry; the compare gives -1 for a carry.
template <class V>
inline typename V::Reg Combine(typename V::Reg yh, typename V::Reg yKey, typename V::Reg ch,
                               typename V::Reg cKey) {
  return V::Sub(V::Add(yh, ch), V::CmpGt(yKey, cKey));
}

// Table method: B', G', R' exactly as (table sums) >> 13.
template <class V>
inline Channels<V> TableMethod(const Blocks<V>& k) {
  using R = typename V::Reg;
  const R ye8 = V::template Shl<3>(k.ye), yo8 = V::template Shl<3>(k.yo);
  const R uc8 = V::template Shl<3>(k.uc), vc8 = V::template Shl<3>(k.vc);
  const Split<V> ye = SplitProduct<V>(ye8, kTableLuma), yo = SplitProduct<V>(yo8, kTableLuma);
  const Split<V> cb = SplitProduct<V>(uc8, kTableUBlue), cr = SplitProduct<V>(vc8, kTableVRed);
  const Split<V> g1 = SplitProduct<V>(uc8, -kTableUGreen), g2 = SplitProduct<V>(vc8, -kTableVGreen);
  const Split<V> cg = {V::Add(V::Add(g1.h, g2.h), CarryOut<V>(g1.l8, g2.l8)), V::Add(g1.l8, g2.l8)};
  const R ke = LumaKey<V>(ye), ko = LumaKey<V>(yo);
  const R kb = ChromaKey<V>(cb), kg = ChromaKey<V>(cg), kr = ChromaKey<V>(cr);
  return {{Combine<V>(ye.h, ke, cb.h, kb), Combine<V>(yo.h, ko, cb.h, kb)},
          {Combine<V>(ye.h, ke, cg.h, kg), Combine<V>(yo.h, ko, cg.h, kg)},
          {Combine<V>(ye.h, ke, cr.h, kr), Combine<V>(yo.h, ko, cr.h, kr)}};
}

template <class V, class L>
inline void StoreBytes(uint8_t* dst, const Channels<V>& c) {
  using R = typename V::Reg;
  const R b8 = V::PackInterleave(c.b.e, c.b.o), g8 = V::PackInterleave(c.g.e, c.g.o),
          r8 = V::PackInterleave(c.r.e, c.r.o);
  if constexpr (L::kBytes == 3) {
    V::StoreRgb24(dst, b8, g8, r8);
  } else {
    R planes[4];
    planes[L::kB] = b8;
    planes[L::kG] = g8;
    planes[L::kR] = r8;
    planes[L::kA] = V::Set8(L::kAlpha);
    V::Store4(dst, planes[0], planes[1], planes[2], planes[3]);
  }
}

// Fixed-point or table method into byte layout L, whole steps, then the
// matching row model for the rest.
template <class V, class L, bool kTable>
void BytesRow(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v, std::ptrdiff_t count) {
  constexpr std::ptrdiff_t n = V::kPixels;
  std::ptrdiff_t x = 0;
  for (; x + n <= count; x += n) {
    const Blocks<V> k = LoadBlocks<V>(y + x, u + x / 2, v + x / 2);
    if constexpr (kTable)
      StoreBytes<V, L>(dst + x * L::kBytes, TableMethod(k));
    else
      StoreBytes<V, L>(dst + x * L::kBytes, FixedPoint(k));
  }
  if constexpr (kTable)
    TableRowRange<L>(dst, y, u, v, x, count);
  else
    FixedPointRowRange<L>(dst, y, u, v, x, count);
}

// Two rows that share their chroma row: both rows' inputs are loaded before
// either is stored, so the chroma loads and products are formed once.
template <class V, class L, bool kTable>
void BytesRowPair(uint8_t* dst0, uint8_t* dst1, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                  const uint8_t* v, std::ptrdiff_t count) {
  constexpr std::ptrdiff_t n = V::kPixels;
  std::ptrdiff_t x = 0;
  for (; x + n <= count; x += n) {
    const Blocks<V> k0 = LoadBlocks<V>(y0 + x, u + x / 2, v + x / 2);
    const Blocks<V> k1 = LoadBlocks<V>(y1 + x, u + x / 2, v + x / 2);
    if constexpr (kTable) {
      const Channels<V> c0 = TableMethod(k0), c1 = TableMethod(k1);
      StoreBytes<V, L>(dst0 + x * L::kBytes, c0);
      StoreBytes<V, L>(dst1 + x * L::kBytes, c1);
    } else {
      const Channels<V> c0 = FixedPoint(k0), c1 = FixedPoint(k1);
      StoreBytes<V, L>(dst0 + x * L::kBytes, c0);
      StoreBytes<V, L>(dst1 + x * L::kBytes, c1);
    }
  }
  if constexpr (kTable) {
    TableRowRange<L>(dst0, y0, u, v, x, count);
    TableRowRange<L>(dst1, y1, u, v, x, count);
  } else {
    FixedPointRowRange<L>(dst0, y0, u, v, x, count);
    FixedPointRowRange<L>(dst1, y1, u, v, x, count);
  }
}

// Error carry of one channel over the blocks of a step. The carry entering a
// pixel is, in its low three bits, the sum of the values of the row's earlier
// pixels (mod 2^16, a multiple of 8): with t = even + odd per block and P its
// inclusive prefix sum over the blocks, the even pixel of block k gets
// in + P - t, the odd one in + P - odd. `in` holds the entering carry in every
// lane and becomes the leaving one.
template <class V>
inline void AddCarry(Pair<V>& p, typename V::Reg& in) {
  using R = typename V::Reg;
  const R t = V::Add(p.e, p.o);
  const R s = V::ScanAdd(t, in);
  const R seven = V::Set16(7);
  const R ce = V::And(V::Sub(s, t), seven);
  const R co = V::And(V::Sub(s, p.o), seven);
  p.e = V::Add(p.e, ce);
  p.o = V::Add(p.o, co);
}

template <class V>
inline typename V::Reg Clamp255(typename V::Reg v) {
  return V::Min(V::Max(v, V::Zero()), V::Set16(255));
}

template <class V, class F>
inline typename V::Reg PackWord(typename V::Reg b, typename V::Reg g, typename V::Reg r) {
  using R = typename V::Reg;
  const R rf = V::template Shl<F::kRedPos - 3>(V::And(Clamp255<V>(r), V::Set16(0xf8)));
  const R gmask = V::Set16(static_cast<int16_t>((0xff << F::kGreenDrop) & 0xff));
  const R gf = V::template Shl<F::kGreenPos - F::kGreenDrop>(V::And(Clamp255<V>(g), gmask));
  return V::Or(V::Or(rf, gf), V::template Shr<3>(Clamp255<V>(b)));
}

template <class V, class F>
void CarryRow(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
              std::ptrdiff_t count) {
  using R = typename V::Reg;
  constexpr std::ptrdiff_t n = V::kPixels;
  R cb = V::Zero(), cg = cb, cr = cb;
  std::ptrdiff_t x = 0;
  for (; x + n <= count; x += n) {
    Channels<V> c = TableMethod(LoadBlocks<V>(y + x, u + x / 2, v + x / 2));
    AddCarry<V>(c.b, cb);
    AddCarry<V>(c.g, cg);
    AddCarry<V>(c.r, cr);
    V::StoreZip16(dst + x * 2, PackWord<V, F>(c.b.e, c.g.e, c.r.e), PackWord<V, F>(c.b.o, c.g.o, c.r.o));
  }
  RowCarry carry{V::First(cb) & 7, V::First(cg) & 7, V::First(cr) & 7};
  CarryRowRange<F>(dst, y, u, v, x, count, carry);
}

// Two rows over one chroma row, each with its own error carry.
template <class V, class F>
void CarryRowPair(uint8_t* dst0, uint8_t* dst1, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                  const uint8_t* v, std::ptrdiff_t count) {
  using R = typename V::Reg;
  constexpr std::ptrdiff_t n = V::kPixels;
  R carry[2][3] = {{V::Zero(), V::Zero(), V::Zero()}, {V::Zero(), V::Zero(), V::Zero()}};
  uint8_t* const dst[2] = {dst0, dst1};
  std::ptrdiff_t x = 0;
  for (; x + n <= count; x += n) {
    Channels<V> c[2] = {TableMethod(LoadBlocks<V>(y0 + x, u + x / 2, v + x / 2)),
                        TableMethod(LoadBlocks<V>(y1 + x, u + x / 2, v + x / 2))};
    for (int k = 0; k < 2; ++k) {
      AddCarry<V>(c[k].b, carry[k][0]);
      AddCarry<V>(c[k].g, carry[k][1]);
      AddCarry<V>(c[k].r, carry[k][2]);
      V::StoreZip16(dst[k] + x * 2, PackWord<V, F>(c[k].b.e, c[k].g.e, c[k].r.e),
                    PackWord<V, F>(c[k].b.o, c[k].g.o, c[k].r.o));
    }
  }
  const uint8_t* const y[2] = {y0, y1};
  for (int k = 0; k < 2; ++k) {
    RowCarry rest{V::First(carry[k][0]) & 7, V::First(carry[k][1]) & 7, V::First(carry[k][2]) & 7};
    CarryRowRange<F>(dst[k], y[k], u, v, x, count, rest);
  }
}

LUMOCONV2_ISA_END
}  // namespace lumoconv2::yuv::yv12_simd

// Defines row kernel name##_isa of the signature Yv12RowKernel as a call of body.
#define LUMOCONV2_YV12_ROW_DEFINE(name, isa, body)                                                  \
  void name##_##isa(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,           \
                    std::ptrdiff_t count) {                                                       \
    body(dst, y, u, v, count);                                                                     \
  }

// Defines pair kernel name##_isa of the signature Yv12PairKernel as a call of body.
#define LUMOCONV2_YV12_PAIR_DEFINE(name, isa, body)                                                 \
  void name##_##isa(uint8_t* dst0, uint8_t* dst1, const uint8_t* y0, const uint8_t* y1,            \
                    const uint8_t* u, const uint8_t* v, std::ptrdiff_t count) {                     \
    body(dst0, dst1, y0, y1, u, v, count);                                                          \
  }

// Defines the seven YV12 -> packed RGB row kernels name##_isa over traits V,
// and their row-pair kernels.
#define LUMOCONV2_YV12_TO_RGB_KERNELS(isa, V)                                                      \
  LUMOCONV2_YV12_ROW_DEFINE(YuvToRgb32Row, isa, (yv12_simd::BytesRow<V, Rgb32Layout, false>)) \
  LUMOCONV2_YV12_ROW_DEFINE(YuvToRgb24Row, isa, (yv12_simd::BytesRow<V, Rgb24Layout, false>)) \
  LUMOCONV2_YV12_ROW_DEFINE(YuvToAbgrRow, isa, (yv12_simd::BytesRow<V, AbgrLayout, true>))        \
  LUMOCONV2_YV12_ROW_DEFINE(YuvToArgbRow, isa, (yv12_simd::BytesRow<V, ArgbLayout, true>))        \
  LUMOCONV2_YV12_ROW_DEFINE(YuvToRgbaRow, isa, (yv12_simd::BytesRow<V, RgbaLayout, true>))        \
  LUMOCONV2_YV12_ROW_DEFINE(YuvToRgb555Row, isa, (yv12_simd::CarryRow<V, Rgb555Format>))          \
  LUMOCONV2_YV12_ROW_DEFINE(YuvToRgb565Row, isa, (yv12_simd::CarryRow<V, Rgb565Format>))          \
  LUMOCONV2_YV12_PAIR_DEFINE(YuvToRgb32Pair, isa, (yv12_simd::BytesRowPair<V, Rgb32Layout, false>)) \
  LUMOCONV2_YV12_PAIR_DEFINE(YuvToRgb24Pair, isa, (yv12_simd::BytesRowPair<V, Rgb24Layout, false>)) \
  LUMOCONV2_YV12_PAIR_DEFINE(YuvToAbgrPair, isa, (yv12_simd::BytesRowPair<V, AbgrLayout, true>))    \
  LUMOCONV2_YV12_PAIR_DEFINE(YuvToArgbPair, isa, (yv12_simd::BytesRowPair<V, ArgbLayout, true>))    \
  LUMOCONV2_YV12_PAIR_DEFINE(YuvToRgbaPair, isa, (yv12_simd::BytesRowPair<V, RgbaLayout, true>))    \
  LUMOCONV2_YV12_PAIR_DEFINE(YuvToRgb555Pair, isa, (yv12_simd::CarryRowPair<V, Rgb555Format>))       \
  LUMOCONV2_YV12_PAIR_DEFINE(YuvToRgb565Pair, isa, (yv12_simd::CarryRowPair<V, Rgb565Format>))

#endif
