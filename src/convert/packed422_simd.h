// Packed 4:2:2 <-> YV12 row kernels, written once over a register abstraction
// V and instantiated for SSE2 (16 pixels per step) and AVX2 (32 pixels per
// step) in their own translation units; the pixel pairs past the last whole
// step go through the scalar models.
//
// V provides kPixels, the element-wise operations of lanes_sse2.h /
// lanes_avx2.h (Load, Store, Set16, And, Shr<8>, AvgU8, StoreZip8), and the
// pieces that put lanes in pixel order:
//   PackInOrder(a, b)      16-bit lanes of a then b (0..255) -> bytes in order
//   StoreHalf(p, r)        the low kPixels / 2 bytes of r
//   LoadInterleaved(u, v)  kPixels / 2 bytes of u and of v -> u0 v0 u1 v1 ...
#ifndef LUMOCONV2_CONVERT_PACKED422_SIMD_H
#define LUMOCONV2_CONVERT_PACKED422_SIMD_H

#include <cstddef>
#include <cstdint>

#include "common/isa_namespace.h"
#include "convert/packed422.h"

namespace lumoconv2::yuv::packed_simd {
LUMOCONV2_ISA_BEGIN

// kLumaHigh: luma in the odd bytes (UYVY), else in the even bytes (YUY2).
template <class V, class L, bool kLumaHigh = (L::kY0 == 1)>
void ToPlanarRowPair(const uint8_t* upper, const uint8_t* lower, uint8_t* y0, uint8_t* y1,
                     uint8_t* u, uint8_t* v, std::ptrdiff_t count) {
  using R = typename V::Reg;
  constexpr std::ptrdiff_t n = V::kPixels;
  const R low = V::Set16(0x00ff);
  auto even = [&](R a) { return V::And(a, low); };
  auto odd = [](R a) { return V::template Shr<8>(a); };
  auto luma = [&](R a) { return kLumaHigh ? odd(a) : even(a); };
  auto chroma = [&](R a) { return kLumaHigh ? even(a) : odd(a); };
  std::ptrdiff_t x = 0;
  for (; x + n <= count; x += n) {
    const uint8_t* pa = upper + 2 * x;
    const uint8_t* pb = lower + 2 * x;
    const R a0 = V::Load(pa), a1 = V::Load(pa + n);
    const R b0 = V::Load(pb), b1 = V::Load(pb + n);
    V::Store(y0 + x, V::PackInOrder(luma(a0), luma(a1)));
    V::Store(y1 + x, V::PackInOrder(luma(b0), luma(b1)));
    // (a + b + 1) >> 1 per byte, then U, V, U, V ... of the pairs.
    const R c = V::PackInOrder(chroma(V::AvgU8(a0, b0)), chroma(V::AvgU8(a1, b1)));
    const R first = V::PackInOrder(even(c), even(c)), second = V::PackInOrder(odd(c), odd(c));
    const bool uFirst = L::kU < L::kV;
    V::StoreHalf(u + x / 2, uFirst ? first : second);
    V::StoreHalf(v + x / 2, uFirst ? second : first);
  }
  PackedToPlanarRange<L>(upper, lower, y0, y1, u, v, x / 2, count / 2);
}

template <class V, class L>
void ToPackedRow(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                 std::ptrdiff_t count) {
  using R = typename V::Reg;
  constexpr std::ptrdiff_t n = V::kPixels;
  std::ptrdiff_t x = 0;
  for (; x + n <= count; x += n) {
    const R yb = V::Load(y + x);
    const R uv = V::LoadInterleaved(u + x / 2, v + x / 2);
    if constexpr (L::kY0 == 0)
      V::StoreZip8(dst + 2 * x, yb, uv);
    else
      V::StoreZip8(dst + 2 * x, uv, yb);
  }
  PlanarToPackedRange<L>(dst, y, u, v, x / 2, count / 2);
}

LUMOCONV2_ISA_END
}  // namespace lumoconv2::yuv::packed_simd

// Defines the four packed 4:2:2 <-> YV12 row kernels name##_isa over traits V.
#define LUMOCONV2_PACKED422_KERNELS(isa, V)                                                        \
  void Yuy2ToYv12RowPair_##isa(const uint8_t* upper, const uint8_t* lower, uint8_t* y0,          \
                               uint8_t* y1, uint8_t* u, uint8_t* v, std::ptrdiff_t count) {      \
    packed_simd::ToPlanarRowPair<V, Yuy2Layout>(upper, lower, y0, y1, u, v, count);               \
  }                                                                                                \
  void UyvyToYv12RowPair_##isa(const uint8_t* upper, const uint8_t* lower, uint8_t* y0,          \
                               uint8_t* y1, uint8_t* u, uint8_t* v, std::ptrdiff_t count) {      \
    packed_simd::ToPlanarRowPair<V, UyvyLayout>(upper, lower, y0, y1, u, v, count);               \
  }                                                                                                \
  void Yv12ToYuy2Row_##isa(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,   \
                           std::ptrdiff_t count) {                                                 \
    packed_simd::ToPackedRow<V, Yuy2Layout>(dst, y, u, v, count);                                  \
  }                                                                                                \
  void Yv12ToUyvyRow_##isa(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,   \
                           std::ptrdiff_t count) {                                                 \
    packed_simd::ToPackedRow<V, UyvyLayout>(dst, y, u, v, count);                                  \
  }

#endif
