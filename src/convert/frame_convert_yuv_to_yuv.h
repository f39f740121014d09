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

#include "common/impl_table.h"
#include "common/isa_namespace.h"
#include "convert/frame_convert_colour.h"

namespace lumoconv2::frame {

struct YuvToYuvCoeffs {
  int32_t m[3][3];  // 2^-16
  int32_t k[3];     // 2^-16
};
YuvToYuvCoeffs MakeYuvToYuvCoeffs(ColourSpace src, ColourSpace dst);


LUMOCONV2_ISA_BEGIN

// v / 2^s rounded to nearest, halves to even (s >= 1). Sums stay within 32
// bits: gains below 2^18 on samples or four-sample sums below 2^10.
inline int32_t RoundShiftEven(int32_t v, int s) { return (v + (1 << (s - 1)) - 1 + ((v >> s) & 1)) >> s; }

// Mean of two samples, halves to even: the rounded-up mean, less one where
// the sum is odd and that mean is odd (byte operations, which vectorise).
inline uint8_t Mean2(uint8_t a, uint8_t b) {
  const uint8_t up = static_cast<uint8_t>((a + b + 1) >> 1);
  return static_cast<uint8_t>(up - ((a ^ b) & up & 1));
}

inline uint8_t ClampMapped(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Output luma of one row from full-resolution Y, U, V.
inline void MapLumaRange(uint8_t* out, const uint8_t* y, const uint8_t* u, const uint8_t* v, std::ptrdiff_t count,
                         const YuvToYuvCoeffs& k) {
  const int32_t my = k.m[0][0], mu = k.m[0][1], mv = k.m[0][2], c = k.k[0];
  for (std::ptrdiff_t x = 0; x < count; ++x) out[x] = ClampMapped(RoundShiftEven(my * y[x] + mu * u[x] + mv * v[x] + c, 16));
}

// Output chroma of blocks 2^sx wide and 2^sy high from full-resolution U, V
// of two rows (the same row twice for one-row blocks); a block cut by the
// right edge repeats its last column.
template <int sx, int sy>
inline void MapChromaRange(uint8_t* outU, uint8_t* outV, const uint8_t* u0, const uint8_t* v0, const uint8_t* u1,
                           const uint8_t* v1, std::ptrdiff_t count, const YuvToYuvCoeffs& k) {
  constexpr int shift = 16 + sx + sy;
  const int32_t uu = k.m[1][1], uv = k.m[1][2], vu = k.m[2][1], vv = k.m[2][2];
  const int32_t cu = k.k[1] * (1 << (sx + sy)), cv = k.k[2] * (1 << (sx + sy));
  auto block = [&](std::ptrdiff_t i, std::ptrdiff_t a, std::ptrdiff_t b) {
    int32_t su = u0[a], sv = v0[a];
    if (sx) su += u0[b], sv += v0[b];
    if (sy) {
      su += u1[a], sv += v1[a];
      if (sx) su += u1[b], sv += v1[b];
    }
    outU[i] = ClampMapped(RoundShiftEven(uu * su + uv * sv + cu, shift));
    outV[i] = ClampMapped(RoundShiftEven(vu * su + vv * sv + cv, shift));
  };
  const std::ptrdiff_t whole = count >> sx;
  for (std::ptrdiff_t i = 0; i < whole; ++i) block(i, i << sx, (i << sx) + sx);
  if (sx && (count & 1)) block(whole, count - 1, count - 1);
}

LUMOCONV2_ISA_END

// Whole rows: luma of one row; chroma of one block row, blocks 2^shiftX by
// 2^shiftY. Scalar models and AVX2 and AVX-512 builds of the same code.
struct YuvMapRows {
  void (*luma)(uint8_t* out, const uint8_t* y, const uint8_t* u, const uint8_t* v, std::ptrdiff_t count,
               const YuvToYuvCoeffs& k);
  void (*chroma[2][2])(uint8_t* outU, uint8_t* outV, const uint8_t* u0, const uint8_t* v0, const uint8_t* u1,
                       const uint8_t* v1, std::ptrdiff_t count, const YuvToYuvCoeffs& k);  // [shiftY][shiftX]
};
extern const YuvMapRows kYuvMapRowsC, kYuvMapRowsAvx2, kYuvMapRowsAvx512;
extern const ImplTable<const YuvMapRows*> kYuvMapRowSets;

#define LUMOCONV2_YUV_MAP_ROWS                                                                      \
  {MapLumaRange,                                                                                    \
   {{MapChromaRange<0, 0>, MapChromaRange<1, 0>}, {MapChromaRange<0, 1>, MapChromaRange<1, 1>}}}

// Equal colours: one output chroma row from one or two source chroma rows
// (in1 = in0 unless two rows merge). Output sample i averages source samples
// 2i, 2i+1 (merge), or repeats sample i / 2 (split), or takes sample i; halves
// round to even.
enum class Horizontal { kTake, kMerge, kSplit };

LUMOCONV2_ISA_BEGIN

inline uint8_t Mean4(int a, int b, int c, int d) { return static_cast<uint8_t>(RoundShiftEven(a + b + c + d, 2)); }

inline void ResampleChromaRange(uint8_t* out, std::ptrdiff_t outCount, const uint8_t* in0, const uint8_t* in1,
                                std::ptrdiff_t inCount, Horizontal h, bool mergeRows) {
  // One simple loop per case, so each vectorises; a last odd column repeats its sample.
  switch (h) {
    case Horizontal::kTake:
      if (mergeRows)
        for (std::ptrdiff_t i = 0; i < outCount; ++i) out[i] = Mean2(in0[i], in1[i]);
      else
        for (std::ptrdiff_t i = 0; i < outCount; ++i) out[i] = in0[i];
      return;
    case Horizontal::kSplit:
      if (mergeRows)
        for (std::ptrdiff_t i = 0; i < outCount; ++i) out[i] = Mean2(in0[i >> 1], in1[i >> 1]);
      else
        for (std::ptrdiff_t i = 0; i < outCount; ++i) out[i] = in0[i >> 1];
      return;
    case Horizontal::kMerge:
    default: {
      const std::ptrdiff_t pairs = inCount / 2;
      if (mergeRows)
        for (std::ptrdiff_t i = 0; i < pairs; ++i)
          out[i] = Mean4(in0[2 * i], in0[2 * i + 1], in1[2 * i], in1[2 * i + 1]);
      else
        for (std::ptrdiff_t i = 0; i < pairs; ++i) out[i] = Mean2(in0[2 * i], in0[2 * i + 1]);
      if (pairs < outCount) {
        const std::ptrdiff_t last = inCount - 1;
        out[pairs] = mergeRows ? Mean2(in0[last], in1[last]) : in0[last];
      }
      return;
    }
  }
}

// The same with the whole vector steps of column merges and splits done by
// merge(out, in0, in1, pairs, mergeRows) and split(out, in, count), which
// return how many outputs they wrote.
template <class Merge, class Split>
inline void ResampleChromaRangeWith(Merge merge, Split split, uint8_t* out, std::ptrdiff_t outCount,
                                    const uint8_t* in0, const uint8_t* in1, std::ptrdiff_t inCount, Horizontal h,
                                    bool mergeRows) {
  std::ptrdiff_t done = 0;
  if (h == Horizontal::kMerge) done = merge(out, in0, in1, inCount / 2, mergeRows);
  if (h == Horizontal::kSplit && !mergeRows) done = split(out, in0, outCount);
  // The rest from the source sample the first of them reads.
  const std::ptrdiff_t read = h == Horizontal::kMerge ? 2 * done : done / 2;
  ResampleChromaRange(out + done, outCount - done, in0 + read, in1 + read, inCount - read, h, mergeRows);
}

LUMOCONV2_ISA_END

// The scalar model, and AVX2 and AVX-512 builds (column merges by hand).
using ResampleChromaRowFn = void (*)(uint8_t* out, std::ptrdiff_t outCount, const uint8_t* in0,
                                     const uint8_t* in1, std::ptrdiff_t inCount, Horizontal h, bool mergeRows);
void ResampleChromaRow_c(uint8_t* out, std::ptrdiff_t outCount, const uint8_t* in0, const uint8_t* in1,
                         std::ptrdiff_t inCount, Horizontal h, bool mergeRows);
void ResampleChromaRow_avx2(uint8_t* out, std::ptrdiff_t outCount, const uint8_t* in0, const uint8_t* in1,
                            std::ptrdiff_t inCount, Horizontal h, bool mergeRows);
void ResampleChromaRow_avx512(uint8_t* out, std::ptrdiff_t outCount, const uint8_t* in0, const uint8_t* in1,
                              std::ptrdiff_t inCount, Horizontal h, bool mergeRows);
extern const ImplTable<ResampleChromaRowFn> kResampleChromaRows;

}  // namespace lumoconv2::frame

#endif
