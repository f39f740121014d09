// Y'CbCr -> Y'CbCr of LC2ConvertFrame: matrix and range changes and chroma
// resampling in one step, in exact integer arithmetic (scalar).
//
// The map RgbToYuvMap(dst) . YuvToRgbMap(src) (the identity for equal colours)
// is quantised to 2^-16. Output luma uses each pixel's own chroma (replicated
// from coarser chroma); output chroma applies the map to the sum of its block's
// n = 1, 2 or 4 samples and divides by 2^16 n, exact halves rounding to even.
// (Chroma never depends on luma: grey has no chroma in any matrix.)
#ifndef LUMOCONV2_CONVERT_FRAME_CONVERT_YUV_TO_YUV_H
#define LUMOCONV2_CONVERT_FRAME_CONVERT_YUV_TO_YUV_H

#include <cstddef>
#include <cstdint>

#include "convert/frame_convert_colour.h"

namespace lumoconv2::frame {

struct YuvToYuvCoeffs {
  int64_t m[3][3];  // 2^-16
  int64_t k[3];     // 2^-16
};
YuvToYuvCoeffs MakeYuvToYuvCoeffs(ColourSpace src, ColourSpace dst);

// v / 2^s rounded to nearest, halves to even (s >= 1).
inline int64_t RoundShiftEven(int64_t v, int s) {
  return (v + (int64_t{1} << (s - 1)) - 1 + ((v >> s) & 1)) >> s;
}

// Output luma of one row from full-resolution Y, U, V.
void MapLumaRow(uint8_t* out, const uint8_t* y, const uint8_t* u, const uint8_t* v, std::ptrdiff_t count,
                const YuvToYuvCoeffs& k);
// Output chroma from full-resolution U, V of two rows (the same row twice for
// one-row blocks), over blocks 2^shiftX wide and 2^shiftY high.
void MapChromaRow(uint8_t* outU, uint8_t* outV, const uint8_t* u0, const uint8_t* v0, const uint8_t* u1,
                  const uint8_t* v1, std::ptrdiff_t count, int shiftX, int shiftY, const YuvToYuvCoeffs& k);

}  // namespace lumoconv2::frame

#endif
