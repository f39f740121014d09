#include "convert/frame_convert_yuv_to_yuv.h"

#include <cmath>
#include <cstring>

namespace lumoconv2::frame {
namespace {

uint8_t Clamp(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

YuvToYuvCoeffs MakeYuvToYuvCoeffs(ColourSpace src, ColourSpace dst) {
  YuvToYuvCoeffs q{};
  if (src == dst) {
    for (int i = 0; i < 3; ++i) q.m[i][i] = 65536;
    q.identity = true;
    return q;
  }
  const AffineMap m = ComposeMaps(RgbToYuvMap(dst), YuvToRgbMap(src));
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) q.m[i][j] = static_cast<int32_t>(std::lround(m.m[i][j] * 65536));
    q.k[i] = static_cast<int32_t>(std::lround(m.k[i] * 65536));
  }
  return q;
}

void MapLumaRow(uint8_t* out, const uint8_t* y, const uint8_t* u, const uint8_t* v, std::ptrdiff_t count,
                const YuvToYuvCoeffs& k) {
  if (k.identity) {
    std::memcpy(out, y, static_cast<std::size_t>(count));
    return;
  }
  for (std::ptrdiff_t x = 0; x < count; ++x)
    out[x] = Clamp(RoundShiftEven(k.m[0][0] * y[x] + k.m[0][1] * u[x] + k.m[0][2] * v[x] + k.k[0], 16));
}

void MapChromaRow(uint8_t* outU, uint8_t* outV, const uint8_t* u0, const uint8_t* v0, const uint8_t* u1,
                  const uint8_t* v1, std::ptrdiff_t count, int shiftX, int shiftY, const YuvToYuvCoeffs& k) {
  const int blockShift = shiftX + shiftY, shift = 16 + blockShift;
  const int32_t n = 1 << blockShift;
  for (std::ptrdiff_t x = 0, i = 0; x < count; x += std::ptrdiff_t{1} << shiftX, ++i) {
    const std::ptrdiff_t b = (shiftX && x + 1 < count) ? x + 1 : x;
    int32_t su = u0[x] + u0[b], sv = v0[x] + v0[b];  // 2 columns (the same one twice without shiftX)
    if (shiftY) {
      su += u1[x] + u1[b];
      sv += v1[x] + v1[b];
    } else {
      su *= 2;
      sv *= 2;
    }
    // su, sv hold 4 samples; bring them to n.
    const int drop = 2 - shiftX - shiftY;
    su >>= drop;  // exact: the duplicates made the sum a multiple of 2^drop
    sv >>= drop;
    if (k.identity) {
      outU[i] = static_cast<uint8_t>(blockShift ? RoundShiftEven(su, blockShift) : su);
      outV[i] = static_cast<uint8_t>(blockShift ? RoundShiftEven(sv, blockShift) : sv);
      continue;
    }
    outU[i] = Clamp(RoundShiftEven(k.m[1][1] * su + k.m[1][2] * sv + k.k[1] * n, shift));
    outV[i] = Clamp(RoundShiftEven(k.m[2][1] * su + k.m[2][2] * sv + k.k[2] * n, shift));
  }
}

namespace {

// Mean of two samples, halves to even.
inline uint8_t Mean2(int a, int b) { return static_cast<uint8_t>(RoundShiftEven(a + b, 1)); }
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
