// Y'CbCr <-> R'G'B' maps from Kr and Kb (E' in 0..1):
//   Y' = Kr R + Kg G + Kb B, Kg = 1 - Kr - Kb,
//   Pb = (B - Y') / (2 (1 - Kb)), Pr = (R - Y') / (2 (1 - Kr)),
//   limited: Y = 16 + 219 Y', C = 128 + 224 P;  full: Y = 255 Y', C = 128 + 255 P.
#include "convert/frame_convert_colour.h"

namespace lumoconv2::frame {
namespace {

struct LumaWeights {
  double kr, kb;
};

LumaWeights Weights(LC2Matrix m) {
  switch (m) {
    case LC2_MATRIX_BT709: return {0.2126, 0.0722};
    case LC2_MATRIX_BT2020: return {0.2627, 0.0593};
    case LC2_MATRIX_BT601:
    default: return {0.299, 0.114};
  }
}

struct RangeScale {
  double yOffset, yScale, cScale;  // Y = yOffset + yScale Y', C = 128 + cScale P
};

RangeScale Scale(bool full) { return full ? RangeScale{0.0, 255.0, 255.0} : RangeScale{16.0, 219.0, 224.0}; }

}  // namespace

AffineMap RgbToYuvMap(ColourSpace c) {
  const LumaWeights w = Weights(c.matrix);
  const double kg = 1.0 - w.kr - w.kb;
  const RangeScale s = Scale(c.full);
  // Rows over R', G', B' in 0..1, then scaled to 8-bit inputs (/ 255).
  const double luma[3] = {w.kr, kg, w.kb};
  const double pb[3] = {-w.kr / (2 * (1 - w.kb)), -kg / (2 * (1 - w.kb)), 0.5};
  const double pr[3] = {0.5, -kg / (2 * (1 - w.kr)), -w.kb / (2 * (1 - w.kr))};
  AffineMap map{};
  for (int j = 0; j < 3; ++j) {
    map.m[0][j] = s.yScale * luma[j] / 255.0;
    map.m[1][j] = s.cScale * pb[j] / 255.0;
    map.m[2][j] = s.cScale * pr[j] / 255.0;
  }
  map.k[0] = s.yOffset;
  map.k[1] = map.k[2] = 128.0;
  return map;
}

AffineMap YuvToRgbMap(ColourSpace c) {
  const LumaWeights w = Weights(c.matrix);
  const double kg = 1.0 - w.kr - w.kb;
  const RangeScale s = Scale(c.full);
  // R' = Y' + 2 (1 - Kr) Pr, B' = Y' + 2 (1 - Kb) Pb, G' = (Y' - Kr R' - Kb B') / Kg.
  const double yf = 255.0 / s.yScale, cf = 255.0 / s.cScale;
  const double rv = 2 * (1 - w.kr) * cf, bu = 2 * (1 - w.kb) * cf;
  const double gu = -w.kb * bu / kg, gv = -w.kr * rv / kg;
  AffineMap map{{{yf, 0, rv}, {yf, gu, gv}, {yf, bu, 0}}, {}};
  for (int i = 0; i < 3; ++i) map.k[i] = -yf * s.yOffset - 128.0 * (map.m[i][1] + map.m[i][2]);
  return map;
}

AffineMap ComposeMaps(const AffineMap& second, const AffineMap& first) {
  AffineMap out{};
  for (int i = 0; i < 3; ++i) {
    out.k[i] = second.k[i];
    for (int j = 0; j < 3; ++j) {
      out.k[i] += second.m[i][j] * first.k[j];
      for (int l = 0; l < 3; ++l) out.m[i][j] += second.m[i][l] * first.m[l][j];
    }
  }
  return out;
}

}  // namespace lumoconv2::frame
