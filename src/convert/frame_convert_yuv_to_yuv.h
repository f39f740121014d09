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
  int32_t m[3][3];  // 2^-16
  int32_t k[3];     // 2^-16
  bool identity;    // equal colours: samples are only moved or averaged
};
YuvToYuvCoeffs MakeYuvToYuvCoeffs(ColourSpace src, ColourSpace dst);

// v / 2^s rounded to nearest, halves to even (s >= 1). Sums stay within 32
// bits: gains below 2^18 on samples or four-sample sums below 2^10.
inline int32_t RoundShiftEven(int32_t v, int s) { return (v + (1 << (s - 1)) - 1 + ((v >> s) & 1)) >> s; }

// Output luma of one row from full-resolution Y, U, V.
void MapLumaRow(uint8_t* out, const uint8_t* y, const uint8_t* u, const uint8_t* v, std::ptrdiff_t count,
                const YuvToYuvCoeffs& k);
// Output chroma from full-resolution U, V of two rows (the same row twice for
// one-row blocks), over blocks 2^shiftX wide and 2^shiftY high.
void MapChromaRow(uint8_t* outU, uint8_t* outV, const uint8_t* u0, const uint8_t* v0, const uint8_t* u1,
                  const uint8_t* v1, std::ptrdiff_t count, int shiftX, int shiftY, const YuvToYuvCoeffs& k);

// Equal colours: one output chroma row from one or two source chroma rows
// (in1 = in0 unless two rows merge), samples `step` bytes apart. Output sample i
// averages source samples 2i, 2i+1 (merge), or repeats sample i / 2 (split), or
// takes sample i; halves round to even.
enum class Horizontal { kTake, kMerge, kSplit };
void ResampleChromaRow(uint8_t* out, std::ptrdiff_t outCount, const uint8_t* in0, const uint8_t* in1,
                       std::ptrdiff_t inCount, std::ptrdiff_t step, Horizontal h, bool mergeRows);

}  // namespace lumoconv2::frame

#endif
