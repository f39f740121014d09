// Y'CbCr -> 4-byte RGB rows of LC2ConvertFrame: the fixed-point model and the
// row kernel table (scalar, SSE2, AVX2, AVX-512 give identical bytes).
//
// Per channel, with the gains of YuvToRgbMap quantised (luma to 2^-14, chroma
// to 2^-13) and C' = C - 128:
//   luma term   l = (256 Y  * gy) >> 16          (1/64 steps, floor)
//   chroma term c = (256 C' * gc) >> 16 [+ ...]  (1/32 steps, floor, one per gain)
//   value = clamp((l + k + 2 c) >> 6, 0, 255)
// k holds the black level, the rounding half and the mean of the floors. Every
// output is within about 0.6 of a step of the exact value.
#ifndef LUMOCONV2_CONVERT_FRAME_CONVERT_YUV_TO_RGB_H
#define LUMOCONV2_CONVERT_FRAME_CONVERT_YUV_TO_RGB_H

#include <cstddef>
#include <cstdint>

#include "common/impl_table.h"
#include "common/isa_namespace.h"
#include "convert/frame_convert_colour.h"
#include "convert/frame_convert_rgb.h"

namespace lumoconv2::frame {

struct YuvToRgbCoeffs {
  int32_t gy;              // 0..65535 (unsigned 16-bit product)
  int32_t ub, ug, vg, vr;  // signed 16-bit
  int32_t kr, kg, kb;      // signed 16-bit
};
YuvToRgbCoeffs MakeYuvToRgbCoeffs(ColourSpace c);

// Where pixel x finds its chroma.
enum ChromaForm {
  kHalfPlanar,  // u[x / 2], v[x / 2]
  kHalfPaired,  // u[2 (x / 2)], v[2 (x / 2)]: v = u + 1 for U,V pairs, u = v + 1 for V,U
  kFull,        // u[x], v[x]
  kPackedYuyv,  // one packed row at y: Y0 U Y1 V per two pixels (u, v unused)
  kPackedUyvy,  // U Y0 V Y1
  kChromaFormCount
};

LUMOCONV2_ISA_BEGIN

// The two terms, as the vector high-half products compute them.
inline int LumaTerm(int y, int gy) {
  return static_cast<int>((static_cast<uint32_t>(y) * 256u * static_cast<uint32_t>(gy)) >> 16);
}
inline int ChromaTerm(int c, int g) { return ((c - 128) * 256 * g) >> 16; }
inline uint8_t ClampToByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

template <class L>
inline void StoreYuvPixel(uint8_t* p, int y, int u, int v, const YuvToRgbCoeffs& k) {
  const int l = LumaTerm(y, k.gy);
  p[L::kR] = ClampToByte((l + k.kr + 2 * ChromaTerm(v, k.vr)) >> 6);
  p[L::kG] = ClampToByte((l + k.kg + 2 * (ChromaTerm(u, k.ug) + ChromaTerm(v, k.vg))) >> 6);
  p[L::kB] = ClampToByte((l + k.kb + 2 * ChromaTerm(u, k.ub)) >> 6);
  if constexpr (L::kA >= 0) p[L::kA] = 255;
}

// Pixels [begin, end) of one row; begin even. Vector kernels finish rows with it.
template <class L, ChromaForm form>
inline void YuvToRgbRange(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                          std::ptrdiff_t begin, std::ptrdiff_t end, const YuvToRgbCoeffs& k) {
  for (std::ptrdiff_t x = begin; x < end; ++x) {
    if constexpr (form == kPackedYuyv || form == kPackedUyvy) {
      const uint8_t* m = y + 4 * (x >> 1);
      const int luma = form == kPackedYuyv ? 0 : 1, chroma = 1 - luma;
      StoreYuvPixel<L>(dst + L::kBytes * x, m[luma + 2 * (x & 1)], m[chroma], m[chroma + 2], k);
    } else {
      const std::ptrdiff_t c = form == kFull ? x : (form == kHalfPlanar ? x >> 1 : (x >> 1) * 2);
      StoreYuvPixel<L>(dst + L::kBytes * x, y[x], u[c], v[c], k);
    }
  }
}

LUMOCONV2_ISA_END

using YuvToRgbRowFn = void (*)(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                               std::ptrdiff_t count, const YuvToRgbCoeffs& k);

// Row kernels by chroma form and 4-byte layout, and for the 3-byte layouts
// (BGR24, RGB24; null where an implementation has none, and B,G,R,A rows are
// converted instead): one set per implementation, in the family's table
// (scalar models, SSE2, AVX2, AVX-512, NEON).
struct YuvToRgbRows {
  YuvToRgbRowFn row[kChromaFormCount][kLayout4Count];
  YuvToRgbRowFn row3[kChromaFormCount][2];
};
extern const YuvToRgbRows kYuvToRgbRowsC, kYuvToRgbRowsSse2, kYuvToRgbRowsAvx2, kYuvToRgbRowsAvx512, kYuvToRgbRowsNeon;
extern const ImplTable<const YuvToRgbRows*> kYuvToRgbRowSets;
inline const YuvToRgbRows& ChooseYuvToRgbRows(uint32_t implementations) {
  return *Choose(kYuvToRgbRowSets, implementations);
}

}  // namespace lumoconv2::frame

#endif
