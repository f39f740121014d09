// 4-byte RGB -> Y'CbCr rows of LC2ConvertFrame: the fixed-point model and the
// row kernel table (scalar, SSE2, AVX2, AVX-VNNI, AVX-512 give identical bytes).
//
// RgbToYuvMap quantised to 2^-15 (luma weights summing to the quantised total,
// chroma weights to exactly 0, so greys stay neutral); exact integer sums:
//   Y = clamp((wr R + wg G + wb B + 2^15 Yoffset + 2^14) >> 15)
//   C = clamp((cr SR + cg SG + cb SB + 2^17 128 + 2^16) >> 17)
// where SR, SG, SB sum the chroma sample's 2 x 2 block (a block cut by the
// frame's edge repeats its last column or row, which gives the mean of the
// pixels it has).
#ifndef LUMOCONV2_CONVERT_FRAME_CONVERT_RGB_TO_YUV_H
#define LUMOCONV2_CONVERT_FRAME_CONVERT_RGB_TO_YUV_H

#include <cstddef>
#include <cstdint>

#include "common/impl_table.h"
#include "common/isa_namespace.h"
#include "convert/frame_convert_colour.h"
#include "convert/frame_convert_rgb.h"

namespace lumoconv2::frame {

struct RgbToYuvCoeffs {
  int32_t y[3], u[3], v[3];  // weights of R, G, B
  int32_t yConst;
};
constexpr int32_t kChromaConst = (128 << 17) + (1 << 16);
RgbToYuvCoeffs MakeRgbToYuvCoeffs(ColourSpace c);

LUMOCONV2_ISA_BEGIN

inline uint8_t ClampSample(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

template <class L>
inline uint8_t LumaOf(const uint8_t* p, const RgbToYuvCoeffs& k) {
  return ClampSample((k.y[0] * p[L::kR] + k.y[1] * p[L::kG] + k.y[2] * p[L::kB] + k.yConst) >> 15);
}
// Chroma from sums over four pixels.
inline uint8_t ChromaOf(const int32_t w[3], int32_t sr, int32_t sg, int32_t sb) {
  return ClampSample((w[0] * sr + w[1] * sg + w[2] * sb + kChromaConst) >> 17);
}

template <class L>
inline void LumaRange(uint8_t* y, const uint8_t* src, std::ptrdiff_t begin, std::ptrdiff_t end,
                      const RgbToYuvCoeffs& k) {
  for (std::ptrdiff_t x = begin; x < end; ++x) y[x] = LumaOf<L>(src + L::kBytes * x, k);
}

// Full-resolution chroma of pixels [begin, end) of one row.
template <class L>
inline void Chroma444Range(uint8_t* u, uint8_t* v, const uint8_t* src, std::ptrdiff_t begin, std::ptrdiff_t end,
                           const RgbToYuvCoeffs& k) {
  for (std::ptrdiff_t x = begin; x < end; ++x) {
    const uint8_t* p = src + L::kBytes * x;
    u[x] = ChromaOf(k.u, 4 * p[L::kR], 4 * p[L::kG], 4 * p[L::kB]);
    v[x] = ChromaOf(k.v, 4 * p[L::kR], 4 * p[L::kG], 4 * p[L::kB]);
  }
}

// Chroma samples of pixels [begin, count) of two rows; begin even.
template <class L>
inline void ChromaRange(uint8_t* u, uint8_t* v, const uint8_t* s0, const uint8_t* s1, std::ptrdiff_t begin,
                        std::ptrdiff_t count, const RgbToYuvCoeffs& k) {
  for (std::ptrdiff_t x = begin; x < count; x += 2) {
    const std::ptrdiff_t a = L::kBytes * x, b = L::kBytes * (x + 1 < count ? x + 1 : x);
    const int32_t sr = s0[a + L::kR] + s0[b + L::kR] + s1[a + L::kR] + s1[b + L::kR];
    const int32_t sg = s0[a + L::kG] + s0[b + L::kG] + s1[a + L::kG] + s1[b + L::kG];
    const int32_t sb = s0[a + L::kB] + s0[b + L::kB] + s1[a + L::kB] + s1[b + L::kB];
    u[x >> 1] = ChromaOf(k.u, sr, sg, sb);
    v[x >> 1] = ChromaOf(k.v, sr, sg, sb);
  }
}

LUMOCONV2_ISA_END

using RgbToYRowFn = void (*)(uint8_t* y, const uint8_t* src, std::ptrdiff_t count, const RgbToYuvCoeffs& k);
using RgbToSingleRowFn = void (*)(uint8_t* y, uint8_t* u, uint8_t* v, const uint8_t* src, std::ptrdiff_t count,
                                  const RgbToYuvCoeffs& k);
using RgbToUv444RowFn = void (*)(uint8_t* u, uint8_t* v, const uint8_t* src, std::ptrdiff_t count,
                                 const RgbToYuvCoeffs& k);
using RgbToPairRowFn = void (*)(uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v, const uint8_t* s0,
                                const uint8_t* s1, std::ptrdiff_t count, const RgbToYuvCoeffs& k);

// Row kernels by layout (the 4-byte ones, then BGR24 and RGB24, which only
// some implementations have; null there, and those rows are unpacked to
// B,G,R,A): luma of one row; luma and half-resolution chroma of one row
// standing for both rows of its blocks; luma of two rows and their 4:2:0
// chroma; full-resolution chroma of one row.
enum RgbToYuvLayout { kBgr24Rows = kLayout4Count, kRgb24Rows, kRgbToYuvLayoutCount };
struct RgbToYuvRows {
  RgbToYRowFn luma[kRgbToYuvLayoutCount];
  RgbToSingleRowFn single[kRgbToYuvLayoutCount];
  RgbToPairRowFn pair[kRgbToYuvLayoutCount];
  RgbToUv444RowFn chroma444[kRgbToYuvLayoutCount];
};
extern const RgbToYuvRows kRgbToYuvRowsC, kRgbToYuvRowsSse2, kRgbToYuvRowsAvx2, kRgbToYuvRowsAvxVnni,
    kRgbToYuvRowsAvx512, kRgbToYuvRowsNeon;
extern const ImplTable<const RgbToYuvRows*> kRgbToYuvRowSets;
inline const RgbToYuvRows& ChooseRgbToYuvRows(uint32_t implementations) {
  return *Choose(kRgbToYuvRowSets, implementations);
}

}  // namespace lumoconv2::frame

#endif
