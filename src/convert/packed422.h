// Packed 4:2:2 (YUY2, UYVY) <-> YV12: byte layouts, scalar models, row kernels.
//
// Packed -> planar: luma copied; chroma of the two rows of a pair averaged
// half up, (a + b + 1) >> 1. Planar -> packed: luma copied, each chroma row
// repeated for both rows of its pair. No colour arithmetic.
#ifndef LUMOCONV2_CONVERT_PACKED422_H
#define LUMOCONV2_CONVERT_PACKED422_H

#include <cstddef>
#include <cstdint>

#include "common/isa_namespace.h"
#include "convert/yv12_to_rgb.h"

namespace lumoconv2::yuv {

// Byte offsets within a 4-byte pixel pair.
struct Yuy2Layout { static constexpr int kY0 = 0, kU = 1, kY1 = 2, kV = 3; };
struct UyvyLayout { static constexpr int kU = 0, kY0 = 1, kV = 2, kY1 = 3; };

LUMOCONV2_ISA_BEGIN
// Pixel pairs [begin, end) of an upper and a lower packed row into two Y rows
// and one U and one V row.
template <class L>
inline void PackedToPlanarRange(const uint8_t* upper, const uint8_t* lower, uint8_t* y0,
                                uint8_t* y1, uint8_t* u, uint8_t* v, std::ptrdiff_t begin,
                                std::ptrdiff_t end) {
  for (std::ptrdiff_t j = begin; j < end; ++j) {
    const uint8_t* a = upper + 4 * j;
    const uint8_t* b = lower + 4 * j;
    y0[2 * j] = a[L::kY0];
    y0[2 * j + 1] = a[L::kY1];
    y1[2 * j] = b[L::kY0];
    y1[2 * j + 1] = b[L::kY1];
    u[j] = static_cast<uint8_t>((a[L::kU] + b[L::kU] + 1) >> 1);
    v[j] = static_cast<uint8_t>((a[L::kV] + b[L::kV] + 1) >> 1);
  }
}

// Pixel pairs [begin, end) of one Y row and its chroma row into a packed row.
template <class L>
inline void PlanarToPackedRange(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                                std::ptrdiff_t begin, std::ptrdiff_t end) {
  for (std::ptrdiff_t j = begin; j < end; ++j) {
    uint8_t* p = dst + 4 * j;
    p[L::kY0] = y[2 * j];
    p[L::kY1] = y[2 * j + 1];
    p[L::kU] = u[j];
    p[L::kV] = v[j];
  }
}
LUMOCONV2_ISA_END

// Row-pair kernel, packed -> planar, `count` pixels (even) of both rows.
using PackedToPlanarKernel = void (*)(const uint8_t* upper, const uint8_t* lower, uint8_t* y0,
                                      uint8_t* y1, uint8_t* u, uint8_t* v, std::ptrdiff_t count);

#define LUMOCONV2_PACKED_TO_PLANAR_KERNEL(name)                                                  \
  void name##_c(const uint8_t* upper, const uint8_t* lower, uint8_t* y0, uint8_t* y1,          \
                uint8_t* u, uint8_t* v, std::ptrdiff_t count);                                 \
  void name##_sse2(const uint8_t* upper, const uint8_t* lower, uint8_t* y0, uint8_t* y1,       \
                   uint8_t* u, uint8_t* v, std::ptrdiff_t count);                              \
  void name##_avx2(const uint8_t* upper, const uint8_t* lower, uint8_t* y0, uint8_t* y1,       \
                   uint8_t* u, uint8_t* v, std::ptrdiff_t count);                              \
  void name##_avx512(const uint8_t* upper, const uint8_t* lower, uint8_t* y0, uint8_t* y1,     \
                     uint8_t* u, uint8_t* v, std::ptrdiff_t count);                            \
  void name##_neon(const uint8_t* upper, const uint8_t* lower, uint8_t* y0, uint8_t* y1,       \
                   uint8_t* u, uint8_t* v, std::ptrdiff_t count);

LUMOCONV2_PACKED_TO_PLANAR_KERNEL(Yuy2ToYv12RowPair)
LUMOCONV2_PACKED_TO_PLANAR_KERNEL(UyvyToYv12RowPair)
LUMOCONV2_YV12_ROW_KERNEL(Yv12ToYuy2Row)
LUMOCONV2_YV12_ROW_KERNEL(Yv12ToUyvyRow)

// One table per conversion, in packed422.cc.
extern const ImplTable<PackedToPlanarKernel> kYuy2ToYv12, kUyvyToYv12;
extern const Yv12RowKernelTable kYv12ToYuy2, kYv12ToUyvy;

}  // namespace lumoconv2::yuv

#endif
