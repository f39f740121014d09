// YV12 -> packed RGB row kernels, written once over a register abstraction V
// and instantiated for SSE2 (16 pixels per step), AVX2 (32 pixels per step)
// and AVX-512 (64 pixels per step) in their own translation units. A row's
// last partial step runs as a whole one on padded copies (ForEachStep).
//
// Each 16-bit lane holds one 2-pixel block: the even and the odd pixel of the
// block sit in two vectors beside their chroma sample, so chroma is never
// duplicated. The table method's exact 32-bit products a * f are split into
// 16-bit parts from 8a (which fits 16 bits): h = mulhi(8a, f) = floor(a f / 8192)
// and 8l = mullo(8a, f) = 8 (a f mod 8192), so
// floor((pY + pC) / 8192) = hY + hC + carry out of the 16-bit sum 8lY + 8lC.
//
// V provides kPixels, the element-wise operations of lanes_sse2.h /
// lanes_avx2.h / lanes_avx512.h (16-bit lanes), and the ISA-specific pieces:
//   LoadChroma(u)          kPixels / 2 chroma bytes widened to 16-bit lanes
//   Times8(yb, lo, hi)     8 x the low and 8 x the high byte of each 16-bit lane
//   PackInterleave(e, o)   clamps to 0..255, kPixels bytes in pixel order (or
//                          in an order of V's own that its stores undo)
//   Store4(dst, c0..c3)    interleaves four byte planes into 4-byte pixels
//   StoreRgb24(dst, b, g, r)  three byte planes into 3-byte pixels
//   ScanAdd8(t, in)        t: the blocks' values of two channel rows as
//                          bytes in PackU8 order; in + the inclusive prefix
//                          sums (mod 256) of each over the step's blocks;
//                          `in` (each channel row's entering sum in all of its
//                          bytes) becomes in + the step's total
// and from lanes_*.h Sub8, PackU8(a, b) (in each 16 bytes, 8 of a then 8 of b,
// saturated) and ZipLo8 / ZipHi8 (the first / last 8 bytes of each 16 of a
// and b interleaved).
#ifndef LUMOCONV2_CONVERT_YV12_TO_RGB_SIMD_H
#define LUMOCONV2_CONVERT_YV12_TO_RGB_SIMD_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/isa_namespace.h"
#include "convert/yv12_to_rgb.h"

namespace lumoconv2::yuv::yv12_simd {
LUMOCONV2_ISA_BEGIN

// Y - 16 of the even and the odd pixels, U - 128, V - 128, one block per lane.
template <class V>
struct Blocks {
  typename V::Reg ye, yo, uc, vc;
};

// Y - 16 of the even pixels, then of the odd ones.
template <class V>
inline void LoadLuma(const uint8_t* y, typename V::Reg& ye, typename V::Reg& yo) {
  const typename V::Reg c16 = V::Set16(16), yb = V::Load(y);
  ye = V::Sub(V::And(yb, V::Set16(0xff)), c16);
  yo = V::Sub(V::template Shr<8>(yb), c16);
}
// U - 128 or V - 128.
template <class V>
inline typename V::Reg LoadCentredChroma(const uint8_t* c) {
  return V::Sub(V::LoadChroma(c), V::Set16(128));
}

// 8 (Y - 16) of the even pixels, then of the odd ones: the table method's
// luma multiplicand.
template <class V>
inline void LoadLuma8(const uint8_t* y, typename V::Reg& ye8, typename V::Reg& yo8) {
  const typename V::Reg c128 = V::Set16(128);
  V::Times8(V::Load(y), ye8, yo8);
  ye8 = V::Sub(ye8, c128);
  yo8 = V::Sub(yo8, c128);
}

template <class V>
inline Blocks<V> LoadBlocks(const uint8_t* y, const uint8_t* u, const uint8_t* v) {
  Blocks<V> k;
  LoadLuma<V>(y, k.ye, k.yo);
  k.uc = LoadCentredChroma<V>(u);
  k.vc = LoadCentredChroma<V>(v);
  return k;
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

// Table method, the chroma side of a step: each channel's high part and carry
// key, shared by both pixels of a block and by both rows of a pair.
template <class V>
struct ChromaTerms {
  typename V::Reg bh, bk, gh, gk, rh, rk;
};
template <class V>
inline ChromaTerms<V> TableChroma(typename V::Reg uc, typename V::Reg vc) {
  using R = typename V::Reg;
  const R uc8 = V::template Shl<3>(uc), vc8 = V::template Shl<3>(vc);
  const Split<V> cb = SplitProduct<V>(uc8, kTableUBlue), cr = SplitProduct<V>(vc8, kTableVRed);
  const Split<V> g1 = SplitProduct<V>(uc8, -kTableUGreen), g2 = SplitProduct<V>(vc8, -kTableVGreen);
  const Split<V> cg = {V::Add(V::Add(g1.h, g2.h), CarryOut<V>(g1.l8, g2.l8)), V::Add(g1.l8, g2.l8)};
  return {cb.h, ChromaKey<V>(cb), cg.h, ChromaKey<V>(cg), cr.h, ChromaKey<V>(cr)};
}

// Table method: B', G', R' exactly as (table sums) >> 13, from 8 (Y - 16) of
// the even and the odd pixels.
template <class V>
inline Channels<V> TableLuma(typename V::Reg ye8, typename V::Reg yo8, const ChromaTerms<V>& c) {
  const Split<V> se = SplitProduct<V>(ye8, kTableLuma), so = SplitProduct<V>(yo8, kTableLuma);
  const typename V::Reg ke = LumaKey<V>(se), ko = LumaKey<V>(so);
  return {{Combine<V>(se.h, ke, c.bh, c.bk), Combine<V>(so.h, ko, c.bh, c.bk)},
          {Combine<V>(se.h, ke, c.gh, c.gk), Combine<V>(so.h, ko, c.gh, c.gk)},
          {Combine<V>(se.h, ke, c.rh, c.rk), Combine<V>(so.h, ko, c.rh, c.rk)}};
}

template <class V>
inline Channels<V> TableMethod(const Blocks<V>& k) {
  return TableLuma<V>(V::template Shl<3>(k.ye), V::template Shl<3>(k.yo), TableChroma<V>(k.uc, k.vc));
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

// Runs step(d0, d1, y0, y1, u, v) over kRows (1 or 2) rows of `count` pixels
// (count even): one call per kPixels pixels, with yk the step's luma of row
// k, u and v its kPixels / 2 chroma samples and dk where its
// kPixels * kOutBytes output bytes of row k go (d1, y1 null for one row). The
// last partial step runs as a whole one on zero-padded copies, and only the
// row's own output is copied back: within a step no value flows from a later
// pixel to an earlier one, so the padding changes nothing the row keeps.
template <class V, int kRows, int kOutBytes, class Step>
inline void ForEachStep(uint8_t* const* dst, const uint8_t* const* y, const uint8_t* u, const uint8_t* v,
                        std::ptrdiff_t count, Step&& step) {
  constexpr std::ptrdiff_t n = V::kPixels;
  // Local copies: the stores could otherwise alias the pointer arrays.
  uint8_t* const d0 = dst[0];
  uint8_t* const d1 = kRows > 1 ? dst[1] : nullptr;
  const uint8_t* const y0 = y[0];
  const uint8_t* const y1 = kRows > 1 ? y[1] : nullptr;
  std::ptrdiff_t x = 0;
  for (; x + n <= count; x += n)
    step(d0 + x * kOutBytes, kRows > 1 ? d1 + x * kOutBytes : nullptr, y0 + x, kRows > 1 ? y1 + x : nullptr,
         u + x / 2, v + x / 2);
  const std::ptrdiff_t rest = count - x;
  if (rest <= 0) return;
  alignas(64) uint8_t ys[kRows][n] = {}, us[n / 2] = {}, vs[n / 2] = {};
  alignas(64) uint8_t out[kRows][n * kOutBytes];
  std::memcpy(ys[0], y0 + x, static_cast<std::size_t>(rest));
  if (kRows > 1) std::memcpy(ys[kRows - 1], y1 + x, static_cast<std::size_t>(rest));
  std::memcpy(us, u + x / 2, static_cast<std::size_t>(rest / 2));
  std::memcpy(vs, v + x / 2, static_cast<std::size_t>(rest / 2));
  step(out[0], kRows > 1 ? out[kRows - 1] : nullptr, ys[0], kRows > 1 ? ys[kRows - 1] : nullptr, us, vs);
  std::memcpy(d0 + x * kOutBytes, out[0], static_cast<std::size_t>(rest * kOutBytes));
  if (kRows > 1) std::memcpy(d1 + x * kOutBytes, out[kRows - 1], static_cast<std::size_t>(rest * kOutBytes));
}

// Fixed-point or table method into byte layout L.
template <class V, class L, bool kTable>
void BytesRow(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v, std::ptrdiff_t count) {
  ForEachStep<V, 1, L::kBytes>(&dst, &y, u, v, count,
                               [](uint8_t* d, uint8_t*, const uint8_t* yr, const uint8_t*, const uint8_t* ur,
                                  const uint8_t* vr) {
                                 const Blocks<V> k = LoadBlocks<V>(yr, ur, vr);
                                 if constexpr (kTable)
                                   StoreBytes<V, L>(d, TableMethod(k));
                                 else
                                   StoreBytes<V, L>(d, FixedPoint(k));
                               });
}

// Two rows that share their chroma row: both rows' inputs are loaded before
// either is stored, so the chroma loads and products are formed once.
template <class V, class L, bool kTable>
void BytesRowPair(uint8_t* dst0, uint8_t* dst1, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                  const uint8_t* v, std::ptrdiff_t count) {
  uint8_t* const dst[2] = {dst0, dst1};
  const uint8_t* const y[2] = {y0, y1};
  ForEachStep<V, 2, L::kBytes>(dst, y, u, v, count,
                               [](uint8_t* d0, uint8_t* d1, const uint8_t* y0, const uint8_t* y1, const uint8_t* ur,
                                  const uint8_t* vr) {
    if constexpr (kTable) {
      // Each row is stored before the next is formed: only the chroma terms
      // stay live across the two.
      const ChromaTerms<V> c = TableChroma<V>(LoadCentredChroma<V>(ur), LoadCentredChroma<V>(vr));
      typename V::Reg ye8, yo8;
      LoadLuma8<V>(y0, ye8, yo8);
      StoreBytes<V, L>(d0, TableLuma<V>(ye8, yo8, c));
      LoadLuma8<V>(y1, ye8, yo8);
      StoreBytes<V, L>(d1, TableLuma<V>(ye8, yo8, c));
    } else {
      const Blocks<V> k0 = LoadBlocks<V>(y0, ur, vr);
      const Blocks<V> k1 = LoadBlocks<V>(y1, ur, vr);
      const Channels<V> c0 = FixedPoint(k0), c1 = FixedPoint(k1);
      StoreBytes<V, L>(d0, c0);
      StoreBytes<V, L>(d1, c1);
    }
  });
}

// Error carry. The carry entering a pixel is, in its low three bits, the sum
// of the values of the row's earlier pixels: with t = even + odd per block and
// E its exclusive prefix sum over the blocks, the even pixel of block k gets
// in + E and the odd one the even pixel's sum with its carry. Only the sums
// mod 8 matter, so the prefix sums run on bytes, two channel rows per vector.

// One channel row with its carries added, clamped to bytes (PackU8 order);
// ce holds in + E, in 0..7.
template <class V>
inline typename V::Reg CarriedBytes(const Pair<V>& p, typename V::Reg ce) {
  const typename V::Reg e = V::Add(p.e, ce);
  return V::PackU8(e, V::Add(p.o, V::And(e, V::Set16(7))));
}

// Stores kPixels words of format F from the clamped B, G, R bytes: the fields
// are cut for the high and the low byte of each word apart (16-bit shifts; the
// masks drop the bits a shift brings in from the neighbouring byte).
template <class V, class F>
inline void StoreWords(uint8_t* dst, typename V::Reg b8, typename V::Reg g8, typename V::Reg r8) {
  using R = typename V::Reg;
  static_assert(F::kGreenPos == 5 && F::kRedPos >= 8 && F::kRedPos <= 11, "B in the low byte, R in the high one");
  // High byte: R's top 5 bits at kRedPos - 8, G's top bits below; low byte: G's
  // low kept bits at kGreenPos, B's top 5 bits.
  constexpr int kRedShift = 11 - F::kRedPos, kGreenHigh = F::kGreenDrop + 8 - F::kGreenPos;
  const R hi = V::Or(V::And(V::template Shr<kRedShift>(r8), V::Set8(0xf8 >> kRedShift)),
                     V::And(V::template Shr<kGreenHigh>(g8), V::Set8(0xff >> kGreenHigh)));
  const R greenLow = V::And(V::template Shl<F::kGreenPos - F::kGreenDrop>(g8), V::Set8((0xff << F::kGreenPos) & 0xff));
  const R lo = V::Or(greenLow, V::And(V::template Shr<3>(b8), V::Set8(0x1f)));
  V::StoreZip16(dst, V::ZipLo8(lo, hi), V::ZipHi8(lo, hi));
}

// The carries of two channel rows a and b over one step, added, both clamped
// to bytes. sums holds their entering sums (a in the first 8 bytes of each 16,
// b in the last 8) and becomes the leaving ones.
template <class V>
inline void CarryTwo(const Pair<V>& a, const Pair<V>& b, typename V::Reg& sums, typename V::Reg& a8,
                     typename V::Reg& b8) {
  using R = typename V::Reg;
  const R low = V::Set16(0xff);
  const R t = V::PackU8(V::And(V::Add(a.e, a.o), low), V::And(V::Add(b.e, b.o), low));
  const R ce = V::And(V::Sub8(V::ScanAdd8(t, sums), t), V::Set8(7));
  a8 = CarriedBytes<V>(a, V::ZipLo8(ce, V::Zero()));
  b8 = CarriedBytes<V>(b, V::ZipHi8(ce, V::Zero()));
}

// kRows (1 or 2) rows over one chroma row (dst[k] from y[k]), each with its
// own error carry. The channel rows go two to a byte vector for the prefix
// sums: B and G of row 0; then R of row 0 with itself (one row) or with B of
// row 1 and G with R of row 1. Each row is stored as soon as its channels are
// done, so few values stay live.
template <class V, class F, int kRows>
void CarryRows(uint8_t* const* dst, const uint8_t* const* y, const uint8_t* u, const uint8_t* v,
               std::ptrdiff_t count) {
  using R = typename V::Reg;
  constexpr int kSums = kRows == 1 ? 2 : 3;
  R sums[kSums];
  for (R& s : sums) s = V::Zero();
  ForEachStep<V, kRows, 2>(dst, y, u, v, count,
                           [&](uint8_t* d0, uint8_t* d1, const uint8_t* y0, const uint8_t* y1, const uint8_t* ur,
                               const uint8_t* vr) {
    const ChromaTerms<V> c = TableChroma<V>(LoadCentredChroma<V>(ur), LoadCentredChroma<V>(vr));
    const auto row = [&](const uint8_t* luma) {
      R ye8, yo8;
      LoadLuma8<V>(luma, ye8, yo8);
      return TableLuma<V>(ye8, yo8, c);
    };
    const Channels<V> c0 = row(y0);
    R b0, g0, r0;
    CarryTwo<V>(c0.b, c0.g, sums[0], b0, g0);
    if constexpr (kRows == 1) {
      R again;
      CarryTwo<V>(c0.r, c0.r, sums[1], r0, again);
      StoreWords<V, F>(d0, b0, g0, r0);
    } else {
      const Channels<V> c1 = row(y1);
      R b1, g1, r1;
      CarryTwo<V>(c0.r, c1.b, sums[1], r0, b1);
      StoreWords<V, F>(d0, b0, g0, r0);
      CarryTwo<V>(c1.g, c1.r, sums[2], g1, r1);
      StoreWords<V, F>(d1, b1, g1, r1);
    }
  });
}

template <class V, class F>
void CarryRow(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v, std::ptrdiff_t count) {
  CarryRows<V, F, 1>(&dst, &y, u, v, count);
}

template <class V, class F>
void CarryRowPair(uint8_t* dst0, uint8_t* dst1, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                  const uint8_t* v, std::ptrdiff_t count) {
  uint8_t* const dst[2] = {dst0, dst1};
  const uint8_t* const y[2] = {y0, y1};
  CarryRows<V, F, 2>(dst, y, u, v, count);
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
