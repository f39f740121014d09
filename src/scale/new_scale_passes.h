// The interpolation passes of CNewScale, apart from the object so that the
// scalar model and the vector implementations share one description.
#ifndef LUMOCONV2_SCALE_NEW_SCALE_PASSES_H
#define LUMOCONV2_SCALE_NEW_SCALE_PASSES_H

#include <cstdint>

namespace lumoconv2 {

struct ScalePassGeometry {
  uint8_t* work;  // working copy: rows of srcWidth * B bytes, row k = source row k - 1
  uint8_t* temp;  // transposed intermediate: rows of dstHeight * B bytes, row k = column k - 1
  const uint16_t* vertWeight;  // 4 entries per destination row, [0] and [1] used
  const uint32_t* vertIndex;
  const uint16_t* horzWeight;
  const uint32_t* horzIndex;
  unsigned srcWidth, srcHeight;  // rounded to multiples of 4, at least 4
  unsigned dstWidth, dstHeight;  // rounded to multiples of 4
};

// Pads the working copy, runs the vertical pass into the intermediate, pads it
// and runs the horizontal pass into dst (packed dstHeight rows of dstWidth * B).
void RunScalePasses(const ScalePassGeometry& g, int bytesPerPixel, uint8_t* dst);

// The passes as plain scalar code: the reference for every implementation.
void RunScalePasses_c(const ScalePassGeometry& g, int bytesPerPixel, uint8_t* dst);

// 2 x 2 averages of an 80-byte-wide source into `rows` rows of 40 bytes.
void HalveDirect80x60(const uint8_t* src, uint8_t* dst, unsigned rows);

}  // namespace lumoconv2

#endif
