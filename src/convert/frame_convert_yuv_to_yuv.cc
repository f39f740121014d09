#include "convert/frame_convert_yuv_to_yuv.h"

#include <cmath>
#include <cstring>

namespace lumoconv2::frame {
YuvToYuvCoeffs MakeYuvToYuvCoeffs(ColourSpace src, ColourSpace dst) {
  YuvToYuvCoeffs q{};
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
extern const ImplTable<const YuvMapRows*> kYuvMapRowSets = {&kYuvMapRowsC, nullptr,
                                                            LUMOCONV2_IMPL_AVX2(&kYuvMapRowsAvx2)};

namespace {

// Mean of two samples, halves to even: the rounded-up mean, less one where
// the sum is odd and that mean is odd (byte operations, which vectorise).
inline uint8_t Mean2(uint8_t a, uint8_t b) {
  const uint8_t up = static_cast<uint8_t>((a + b + 1) >> 1);
  return static_cast<uint8_t>(up - ((a ^ b) & up & 1));
}
inline uint8_t Mean4(int a, int b, int c, int d) { return static_cast<uint8_t>(RoundShiftEven(a + b + c + d, 2)); }

}  // namespace

void ResampleChromaRow(uint8_t* out, std::ptrdiff_t outCount, const uint8_t* in0, const uint8_t* in1,
                       std::ptrdiff_t inCount, std::ptrdiff_t step, Horizontal h, bool mergeRows) {
  // One simple loop per case, so each vectorises; a last odd column repeats its sample.
  const std::ptrdiff_t s = step;
  switch (h) {
    case Horizontal::kTake:
      if (mergeRows)
        for (std::ptrdiff_t i = 0; i < outCount; ++i) out[i] = Mean2(in0[i * s], in1[i * s]);
      else
        for (std::ptrdiff_t i = 0; i < outCount; ++i) out[i] = in0[i * s];
      return;
    case Horizontal::kSplit:
      if (mergeRows)
        for (std::ptrdiff_t i = 0; i < outCount; ++i) out[i] = Mean2(in0[(i >> 1) * s], in1[(i >> 1) * s]);
      else
        for (std::ptrdiff_t i = 0; i < outCount; ++i) out[i] = in0[(i >> 1) * s];
      return;
    case Horizontal::kMerge:
    default: {
      const std::ptrdiff_t pairs = inCount / 2;
      if (mergeRows)
        for (std::ptrdiff_t i = 0; i < pairs; ++i)
          out[i] = Mean4(in0[2 * i * s], in0[(2 * i + 1) * s], in1[2 * i * s], in1[(2 * i + 1) * s]);
      else
        for (std::ptrdiff_t i = 0; i < pairs; ++i) out[i] = Mean2(in0[2 * i * s], in0[(2 * i + 1) * s]);
      if (pairs < outCount) {
        const std::ptrdiff_t last = (inCount - 1) * s;
        out[pairs] = mergeRows ? Mean2(in0[last], in1[last]) : in0[last];
      }
      return;
    }
  }
}

}  // namespace lumoconv2::frame
