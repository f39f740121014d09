#include "convert/frame_convert_yuv_to_yuv.h"

#include <cmath>

namespace lumoconv2::frame {
namespace {

uint8_t Clamp(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

YuvToYuvCoeffs MakeYuvToYuvCoeffs(ColourSpace src, ColourSpace dst) {
  YuvToYuvCoeffs q{};
  if (src == dst) {
    for (int i = 0; i < 3; ++i) q.m[i][i] = 65536;
    return q;
  }
  const AffineMap m = ComposeMaps(RgbToYuvMap(dst), YuvToRgbMap(src));
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) q.m[i][j] = std::llround(m.m[i][j] * 65536);
    q.k[i] = std::llround(m.k[i] * 65536);
  }
  return q;
}

void MapLumaRow(uint8_t* out, const uint8_t* y, const uint8_t* u, const uint8_t* v, std::ptrdiff_t count,
                const YuvToYuvCoeffs& k) {
  for (std::ptrdiff_t x = 0; x < count; ++x)
    out[x] = Clamp(RoundShiftEven(k.m[0][0] * y[x] + k.m[0][1] * u[x] + k.m[0][2] * v[x] + k.k[0], 16));
}

void MapChromaRow(uint8_t* outU, uint8_t* outV, const uint8_t* u0, const uint8_t* v0, const uint8_t* u1,
                  const uint8_t* v1, std::ptrdiff_t count, int shiftX, int shiftY, const YuvToYuvCoeffs& k) {
  const int shift = 16 + shiftX + shiftY;
  const int64_t n = int64_t{1} << (shiftX + shiftY);
  for (std::ptrdiff_t x = 0, i = 0; x < count; x += std::ptrdiff_t{1} << shiftX, ++i) {
    const std::ptrdiff_t b = (shiftX && x + 1 < count) ? x + 1 : x;
    int64_t su = u0[x] + u0[b], sv = v0[x] + v0[b];  // 2 columns (the same one twice without shiftX)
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
    outU[i] = Clamp(RoundShiftEven(k.m[1][1] * su + k.m[1][2] * sv + k.k[1] * n, shift));
    outV[i] = Clamp(RoundShiftEven(k.m[2][1] * su + k.m[2][2] * sv + k.k[2] * n, shift));
  }
}

}  // namespace lumoconv2::frame
