/*
 * Builds the fixed-point coefficients that the luma and chroma mapping rows take, and defines the
 * tables that offer the scalar, AVX2 and AVX-512 builds of those rows and of chroma resampling,
 * which needs no coefficients.
 */
#include "convert/frame_convert_yuv_to_yuv.h"

#include <cmath>
#include <cstring>

namespace lumoconv2::frame {
YuvToYuvCoeffs MakeYuvToYuvCoeffs(ColourSpace src, ColourSpace dst) {
  YuvToYuvCoeffs q{};
  // Equal spaces bypass the floating-point composition: 65536 is exactly 1.0 and the offsets stay
  // zero, so a sample of 200 maps to 200.
  if (src == dst) {
    for (int i = 0; i < 3; ++i) q.m[i][i] = 65536;
    return q;
  }
  const AffineMap m = ComposeMaps(RgbToYuvMap(dst), YuvToRgbMap(src));
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) q.m[i][j] = static_cast<int32_t>(std::lround(m.m[i][j] * 65536));
    q.k[i] = static_cast<int32_t>(std::lround(m.k[i] * 65536));
  }
  return q;
}

extern const YuvMapRows kYuvMapRowsC = LUMOCONV2_YUV_MAP_ROWS;
extern const ImplTable<const YuvMapRows*> kYuvMapRowSets = {
    &kYuvMapRowsC, nullptr, LUMOCONV2_IMPL_AVX2(&kYuvMapRowsAvx2), LUMOCONV2_IMPL_AVX512(&kYuvMapRowsAvx512), nullptr};

// The vector builds finish their rows through the same ResampleChromaRange, so a rounding change
// there must be matched in their column merges.
void ResampleChromaRow_c(uint8_t* out, std::ptrdiff_t outCount, const uint8_t* in0, const uint8_t* in1,
                         std::ptrdiff_t inCount, Horizontal h, bool mergeRows) {
  ResampleChromaRange(out, outCount, in0, in1, inCount, h, mergeRows);
}

extern const ImplTable<ResampleChromaRowFn> kResampleChromaRows = {
    ResampleChromaRow_c, nullptr, LUMOCONV2_IMPL_AVX2(ResampleChromaRow_avx2),
    LUMOCONV2_IMPL_AVX512(ResampleChromaRow_avx512), nullptr};

}  // namespace lumoconv2::frame
