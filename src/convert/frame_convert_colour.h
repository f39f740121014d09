// Colour spaces of LC2ConvertFrame and the exact (real-valued) affine maps
// between 8-bit Y'CbCr and R'G'B', derived from each matrix's Kr and Kb. The
// fixed-point kernels quantise these maps; nothing else holds a coefficient.
#ifndef LUMOCONV2_CONVERT_FRAME_CONVERT_COLOUR_H
#define LUMOCONV2_CONVERT_FRAME_CONVERT_COLOUR_H

#include "lumoconv2/frame_convert.h"

namespace lumoconv2::frame {

struct ColourSpace {
  LC2Matrix matrix = LC2_MATRIX_BT601;
  bool full = false;
  bool operator==(const ColourSpace& o) const { return matrix == o.matrix && full == o.full; }
  bool operator!=(const ColourSpace& o) const { return !(*this == o); }
};

// out[i] = sum_j m[i][j] in[j] + k[i], on 8-bit sample values.
struct AffineMap {
  double m[3][3];
  double k[3];
};

// (Y, Cb, Cr) -> (R, G, B) and back, each channel over 0..255.
AffineMap YuvToRgbMap(ColourSpace c);
AffineMap RgbToYuvMap(ColourSpace c);
// The map applying `first`, then `second`.
AffineMap ComposeMaps(const AffineMap& second, const AffineMap& first);

}  // namespace lumoconv2::frame

#endif
