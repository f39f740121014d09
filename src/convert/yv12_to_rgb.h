// YV12 -> packed RGB: per-pixel models, output layouts, row kernels and the
// frame walk shared with the planar -> packed 4:2:2 functions.
//
// Two methods:
//  - fixed point, six fractional bits (RGB32, RGB24):
//      R = (74 Yc + 102 Vc) >> 6, G = (74 Yc - 25 Uc - 52 Vc) >> 6, B = (74 Yc + 129 Uc) >> 6
//  - table, thirteen fractional bits (ABGR, ARGB, RGBA, and with a per-row
//    error carry RGB555, RGB565), see yuv_to_rgb_tables.h.
// Yc = Y - 16, Uc = U - 128, Vc = V - 128; shifts floor; results clamp to 0..255.
// One chroma sample serves a 2 x 2 block; no interpolation.
#ifndef LUMOCONV2_CONVERT_YV12_TO_RGB_H
#define LUMOCONV2_CONVERT_YV12_TO_RGB_H

#include <cstddef>
#include <cstdint>

#include "common/isa_namespace.h"
#include "common/impl_table.h"
#include "common/parallel.h"

#include "convert/yuv_to_rgb_tables.h"

namespace lumoconv2::yuv {

// ---------------------------------------------------------------------------
// Per-pixel models.

LUMOCONV2_ISA_BEGIN
inline int ClampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

struct Rgb {
  int r, g, b;
};

// Fixed-point method, unclamped (floor shifts of exact integer sums).
inline Rgb FixedPointPixel(int y, int u, int v) {
  const int yc = 74 * (y - 16), uc = u - 128, vc = v - 128;
  return {(yc + 102 * vc) >> 6, (yc - 25 * uc - 52 * vc) >> 6, (yc + 129 * uc) >> 6};
}

// Table method, unclamped B', G', R'.
inline Rgb TablePixel(int y, int u, int v) {
  const YuvToRgbTableSet& t = YuvToRgbTables;
  const int32_t l = t.luma[y];
  return {(l + t.vToRed[v]) >> kTableShift, (l - (t.uToGreen[u] + t.vToGreen[v])) >> kTableShift,
          (l + t.uToBlue[u]) >> kTableShift};
}

// ---------------------------------------------------------------------------
// Output layouts: byte offsets of B, G, R and the constant fourth byte.

struct Rgb32Layout { static constexpr int kBytes = 4, kB = 0, kG = 1, kR = 2, kA = 3, kAlpha = 0; };
struct Rgb24Layout { static constexpr int kBytes = 3, kB = 0, kG = 1, kR = 2, kA = -1, kAlpha = 0; };
struct AbgrLayout { static constexpr int kBytes = 4, kB = 1, kG = 2, kR = 3, kA = 0, kAlpha = 255; };
struct ArgbLayout { static constexpr int kBytes = 4, kB = 3, kG = 2, kR = 1, kA = 0, kAlpha = 255; };
struct RgbaLayout { static constexpr int kBytes = 4, kB = 2, kG = 1, kR = 0, kA = 3, kAlpha = 255; };

// 16-bit words after the error carry: field widths and positions.
struct Rgb555Format { static constexpr int kGreenDrop = 3, kGreenPos = 5, kRedPos = 10; };
struct Rgb565Format { static constexpr int kGreenDrop = 2, kGreenPos = 5, kRedPos = 11; };

template <class L>
inline void StorePixel(uint8_t* p, Rgb c) {
  p[L::kB] = static_cast<uint8_t>(ClampByte(c.b));
  p[L::kG] = static_cast<uint8_t>(ClampByte(c.g));
  p[L::kR] = static_cast<uint8_t>(ClampByte(c.r));
  if constexpr (L::kA >= 0) p[L::kA] = static_cast<uint8_t>(L::kAlpha);
}

// Running carries of one row (only the low three bits are ever used).
struct RowCarry {
  int b = 0, g = 0, r = 0;
};

// Adds the carries to B', G', R', keeps the sums as the next carries, clamps
// and packs into a 16-bit word.
template <class F>
inline uint16_t CarryPixel(Rgb c, RowCarry& carry) {
  const int b = c.b + (carry.b & 7), g = c.g + (carry.g & 7), r = c.r + (carry.r & 7);
  carry = {b, g, r};
  return static_cast<uint16_t>((ClampByte(r) >> 3) << F::kRedPos |
                               (ClampByte(g) >> F::kGreenDrop) << F::kGreenPos | ClampByte(b) >> 3);
}

// ---------------------------------------------------------------------------
// Row models: pixels [begin, end) of one row, begin even; u and v are the
// row's chroma samples (pixel x uses sample x / 2).

template <class L>
inline void FixedPointRowRange(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                               std::ptrdiff_t begin, std::ptrdiff_t end) {
  for (std::ptrdiff_t x = begin; x < end; ++x)
    StorePixel<L>(dst + x * L::kBytes, FixedPointPixel(y[x], u[x >> 1], v[x >> 1]));
}

template <class L>
inline void TableRowRange(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                          std::ptrdiff_t begin, std::ptrdiff_t end) {
  for (std::ptrdiff_t x = begin; x < end; ++x)
    StorePixel<L>(dst + x * L::kBytes, TablePixel(y[x], u[x >> 1], v[x >> 1]));
}

template <class F>
inline void CarryRowRange(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                          std::ptrdiff_t begin, std::ptrdiff_t end, RowCarry& carry) {
  for (std::ptrdiff_t x = begin; x < end; ++x) {
    const uint16_t w = CarryPixel<F>(TablePixel(y[x], u[x >> 1], v[x >> 1]), carry);
    dst[2 * x] = static_cast<uint8_t>(w);
    dst[2 * x + 1] = static_cast<uint8_t>(w >> 8);
  }
}
LUMOCONV2_ISA_END

// ---------------------------------------------------------------------------
// Row kernels: one whole row of `count` pixels (count even).

using Yv12RowKernel = void (*)(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                               std::ptrdiff_t count);

using Yv12RowKernelTable = ImplTable<Yv12RowKernel>;

#define LUMOCONV2_YV12_ROW_KERNEL(name)                                                          \
  void name##_c(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,            \
                std::ptrdiff_t count);                                                         \
  void name##_sse2(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,         \
                   std::ptrdiff_t count);                                                      \
  void name##_avx2(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,         \
                   std::ptrdiff_t count);                                                      \
  void name##_avx512(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,       \
                     std::ptrdiff_t count);                                                    \
  void name##_neon(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,         \
                   std::ptrdiff_t count);

LUMOCONV2_YV12_ROW_KERNEL(YuvToRgb32Row)
LUMOCONV2_YV12_ROW_KERNEL(YuvToRgb24Row)
LUMOCONV2_YV12_ROW_KERNEL(YuvToAbgrRow)
LUMOCONV2_YV12_ROW_KERNEL(YuvToArgbRow)
LUMOCONV2_YV12_ROW_KERNEL(YuvToRgbaRow)
LUMOCONV2_YV12_ROW_KERNEL(YuvToRgb555Row)
LUMOCONV2_YV12_ROW_KERNEL(YuvToRgb565Row)

// One table per conversion, in yv12_to_rgb.cc.
extern const Yv12RowKernelTable kToRgb32, kToRgb24, kToAbgr, kToArgb, kToRgba, kToRgb555, kToRgb565;

// Pair kernels: two rows (dst0 from y0, dst1 from y1) over one chroma row,
// the same bytes as the row kernel on each, wherever a vector implementation
// exists; the scalar model runs the row model twice.
using Yv12PairKernel = void (*)(uint8_t* dst0, uint8_t* dst1, const uint8_t* y0, const uint8_t* y1,
                                const uint8_t* u, const uint8_t* v, std::ptrdiff_t count);
using Yv12PairKernelTable = ImplTable<Yv12PairKernel>;

#define LUMOCONV2_YV12_PAIR_KERNEL(name)                                                           \
  void name##_c(uint8_t* dst0, uint8_t* dst1, const uint8_t* y0, const uint8_t* y1, const uint8_t* u, \
                const uint8_t* v, std::ptrdiff_t count);                                           \
  void name##_sse2(uint8_t* dst0, uint8_t* dst1, const uint8_t* y0, const uint8_t* y1,              \
                   const uint8_t* u, const uint8_t* v, std::ptrdiff_t count);                        \
  void name##_avx2(uint8_t* dst0, uint8_t* dst1, const uint8_t* y0, const uint8_t* y1,              \
                   const uint8_t* u, const uint8_t* v, std::ptrdiff_t count);                        \
  void name##_avx512(uint8_t* dst0, uint8_t* dst1, const uint8_t* y0, const uint8_t* y1,            \
                     const uint8_t* u, const uint8_t* v, std::ptrdiff_t count);                      \
  void name##_neon(uint8_t* dst0, uint8_t* dst1, const uint8_t* y0, const uint8_t* y1,              \
                   const uint8_t* u, const uint8_t* v, std::ptrdiff_t count);

LUMOCONV2_YV12_PAIR_KERNEL(YuvToRgb32Pair)
LUMOCONV2_YV12_PAIR_KERNEL(YuvToRgb24Pair)
LUMOCONV2_YV12_PAIR_KERNEL(YuvToAbgrPair)
LUMOCONV2_YV12_PAIR_KERNEL(YuvToArgbPair)
LUMOCONV2_YV12_PAIR_KERNEL(YuvToRgbaPair)
LUMOCONV2_YV12_PAIR_KERNEL(YuvToRgb555Pair)
LUMOCONV2_YV12_PAIR_KERNEL(YuvToRgb565Pair)

extern const Yv12PairKernelTable kToRgb32Pairs, kToRgb24Pairs, kToAbgrPairs, kToArgbPairs, kToRgbaPairs,
    kToRgb555Pairs, kToRgb565Pairs;

// ---------------------------------------------------------------------------
// Frame walk for YV12 -> packed, one row at a time.

LUMOCONV2_ISA_BEGIN
// Row r of the planes (chroma row r / 2) goes to packed row r, or to the row
// stored (height - 1 - r)-th when flip is set. Rows are independent, so an odd
// last row is simply converted alone.
inline void ForEachYv12Row(Yv12RowKernel kernel, uint8_t* packed, int32_t packedStride,
                           const uint8_t* planeY, const uint8_t* planeU, const uint8_t* planeV,
                           int32_t yStride, int32_t uvStride, std::ptrdiff_t count, int32_t height,
                           int32_t flip) {
  // Rows are independent: with a thread pool in use they run in bands.
  ForEachBand(height, BandGranule(count, 1), [&](int64_t first, int64_t end) {
    for (std::ptrdiff_t r = static_cast<std::ptrdiff_t>(first); r < end; ++r) {
      const std::ptrdiff_t stored = flip ? height - 1 - r : r;
      const std::ptrdiff_t k = r >> 1;
      kernel(packed + stored * packedStride, planeY + r * yStride, planeU + k * uvStride,
             planeV + k * uvStride, count);
    }
  });
}

// As ForEachYv12Row, rows 2k and 2k + 1 (which share chroma row k) through the
// pair kernel; an odd last row through the row kernel.
inline void ForEachYv12RowPair(Yv12PairKernel pair, Yv12RowKernel kernel, uint8_t* packed, int32_t packedStride,
                               const uint8_t* planeY, const uint8_t* planeU, const uint8_t* planeV,
                               int32_t yStride, int32_t uvStride, std::ptrdiff_t count, int32_t height,
                               int32_t flip) {
  const auto out = [&](std::ptrdiff_t r) { return packed + (flip ? height - 1 - r : r) * packedStride; };
  const int64_t units = (static_cast<int64_t>(height) + 1) / 2;
  ForEachBand(units, BandGranule(count, 2), [&](int64_t first, int64_t end) {
    for (std::ptrdiff_t k = static_cast<std::ptrdiff_t>(first); k < end; ++k) {
      const std::ptrdiff_t r = 2 * k;
      const uint8_t* u = planeU + k * uvStride;
      const uint8_t* v = planeV + k * uvStride;
      if (r + 1 < height)
        pair(out(r), out(r + 1), planeY + r * yStride, planeY + (r + 1) * yStride, u, v, count);
      else
        kernel(out(r), planeY + r * yStride, u, v, count);
    }
  });
}
LUMOCONV2_ISA_END

}  // namespace lumoconv2::yuv

#endif
