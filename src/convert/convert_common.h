// Pieces shared by the conversion functions between a packed image and a YV12
// frame: the rounded widths, the argument check and the row-pair walk.
#ifndef LUMOCONV2_CONVERT_CONVERT_COMMON_H
#define LUMOCONV2_CONVERT_CONVERT_COMMON_H

#include <cstddef>
#include <cstdint>

#include "common/parallel.h"

namespace lumoconv2 {

// Processed width: `width` rounded up to a multiple of 16 (W16) or 2 (W2).
inline int64_t RoundedWidth(int32_t width, int multiple) {
  return (int64_t{width} + multiple - 1) / multiple * multiple;
}

// Whether a packed <-> YV12 call converts anything: no null pointer, width >= 1
// and height >= 1 (height >= 2 for the W16 functions).
inline bool Yv12CallConverts(const void* packed, const void* y, const void* u, const void* v,
                             int32_t width, int32_t height, bool width16) {
  if (!packed || !y || !u || !v) return false;
  return width >= 1 && height >= (width16 ? 2 : 1);
}

// Address of row `row` of a buffer whose rows are `stride` bytes apart.
template <class T>
inline T* RowAt(T* base, int32_t stride, int64_t row) {
  return base + static_cast<std::ptrdiff_t>(row * stride);
}

// Walks YV12 row pairs (2k, 2k + 1) top-down and calls
//   fn(packedRow0, packedRow1, yRow0, yRow1, uRow, vRow)
// with the packed rows chosen through the flip flag (flip: YV12 row r is the
// packed row stored height-1-r-th). An odd last row is passed as its own pair
// partner, so nothing outside the frame is touched. Pairs are independent, so
// with a thread pool in use they are split into bands of `width`-wide rows.
template <class PackedT, class PlaneT, class Fn>
void ForEachRowPair(PackedT* packed, int32_t packedStride, PlaneT* y, PlaneT* u, PlaneT* v,
                    int32_t yStride, int32_t uvStride, int32_t width, int32_t height, int32_t flip,
                    Fn&& fn) {
  auto packedRow = [&](int64_t r) { return RowAt(packed, packedStride, flip ? height - 1 - r : r); };
  ForEachBand((int64_t{height} + 1) / 2, BandGranule(width, 2), [&](int64_t first, int64_t end) {
    for (int64_t k = first; k < end; ++k) {
      const int64_t r0 = 2 * k;
      const int64_t r1 = r0 + 1 < height ? r0 + 1 : r0;
      fn(packedRow(r0), packedRow(r1), RowAt(y, yStride, r0), RowAt(y, yStride, r1),
         RowAt(u, uvStride, k), RowAt(v, uvStride, k));
    }
  });
}

}  // namespace lumoconv2

#endif
