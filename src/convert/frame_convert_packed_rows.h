// Packed 4:2:2 rows (YUY2, UYVY) of LC2ConvertFrame: one row to and from
// planes; and rows split straight into 4:2:0 planes two at a time: both rows'
// luma, and chroma samples that are the mean of the two rows' samples, halves
// to even. Scalar models and the tables of implementations.
#ifndef LUMOCONV2_CONVERT_FRAME_CONVERT_PACKED_ROWS_H
#define LUMOCONV2_CONVERT_FRAME_CONVERT_PACKED_ROWS_H

#include <cstddef>
#include <cstdint>

#include "common/impl_table.h"
#include "common/isa_namespace.h"
#include "convert/frame_convert_yuv_to_yuv.h"

namespace lumoconv2::frame {

LUMOCONV2_ISA_BEGIN

// Macropixels [begin, ceil(width / 2)) of rows m0 and m1: Y0 U Y1 V, or with
// chromaFirst U Y0 V Y1. A last odd pixel has no Y1.
template <bool chromaFirst>
inline void PackedPairRange(uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v, const uint8_t* m0,
                            const uint8_t* m1, std::ptrdiff_t begin, std::ptrdiff_t width) {
  constexpr int ly = chromaFirst ? 1 : 0, lc = chromaFirst ? 0 : 1;
  const std::ptrdiff_t blocks = (width + 1) / 2;
  for (std::ptrdiff_t i = begin; i < blocks; ++i) {
    const uint8_t* a = m0 + 4 * i;
    const uint8_t* b = m1 + 4 * i;
    y0[2 * i] = a[ly];
    y1[2 * i] = b[ly];
    if (2 * i + 1 < width) {
      y0[2 * i + 1] = a[ly + 2];
      y1[2 * i + 1] = b[ly + 2];
    }
    u[i] = Mean2(a[lc], b[lc]);
    v[i] = Mean2(a[lc + 2], b[lc + 2]);
  }
}

// Macropixels [begin, count) of one packed row <-> rows of Y (two per
// macropixel), U and V.
template <bool chromaFirst>
inline void UnpackRange(const uint8_t* m, uint8_t* y, uint8_t* u, uint8_t* v, std::size_t begin, std::size_t count) {
  constexpr int ly = chromaFirst ? 1 : 0, lc = chromaFirst ? 0 : 1;
  for (std::size_t i = begin; i < count; ++i) {
    y[2 * i] = m[4 * i + ly];
    y[2 * i + 1] = m[4 * i + ly + 2];
    u[i] = m[4 * i + lc];
    v[i] = m[4 * i + lc + 2];
  }
}
template <bool chromaFirst>
inline void PackRange(uint8_t* m, const uint8_t* y, const uint8_t* u, const uint8_t* v, std::size_t begin,
                      std::size_t count) {
  constexpr int ly = chromaFirst ? 1 : 0, lc = chromaFirst ? 0 : 1;
  for (std::size_t i = begin; i < count; ++i) {
    m[4 * i + ly] = y[2 * i];
    m[4 * i + ly + 2] = y[2 * i + 1];
    m[4 * i + lc] = u[i];
    m[4 * i + lc + 2] = v[i];
  }
}

LUMOCONV2_ISA_END

// One packed row <-> planes, [0] YUY2, [1] UYVY, `count` macropixels: the
// scalar models, an AVX2 build of them and an AVX-512 set.
struct PackedRows {
  void (*unpack[2])(const uint8_t* m, uint8_t* y, uint8_t* u, uint8_t* v, std::size_t count);
  void (*pack[2])(uint8_t* m, const uint8_t* y, const uint8_t* u, const uint8_t* v, std::size_t count);
};
extern const PackedRows kPackedRowsC, kPackedRowsAvx2, kPackedRowsAvx512;
extern const ImplTable<const PackedRows*> kPackedRowSets;

using PackedPairRowFn = void (*)(uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v, const uint8_t* m0,
                                 const uint8_t* m1, std::ptrdiff_t width);
struct PackedPairRows {
  PackedPairRowFn yuyv, uyvy;
};
extern const PackedPairRows kPackedPairRowsC, kPackedPairRowsAvx2, kPackedPairRowsAvx512;
extern const ImplTable<const PackedPairRows*> kPackedPairRowSets;

}  // namespace lumoconv2::frame

#endif
