/*
 * Turns a colour space's floating-point map into integer weights and builds the scalar row kernels
 * that apply them. MakeRgbToYuvCoeffs comes first, and its result is passed to each row call. The
 * kernels are thin wrappers that run the shared range templates from pixel 0 to count.
 */
#include "convert/frame_convert_rgb_to_yuv.h"

#include <cmath>


namespace lumoconv2::frame {
namespace {

template <class L>
void LumaRow_c(uint8_t* y, const uint8_t* src, std::ptrdiff_t count, const RgbToYuvCoeffs& k) {
  LumaRange<L>(y, src, 0, count, k);
}
template <class L>
void SingleRow_c(uint8_t* y, uint8_t* u, uint8_t* v, const uint8_t* src, std::ptrdiff_t count,
                 const RgbToYuvCoeffs& k) {
  LumaRange<L>(y, src, 0, count, k);
  // Passing the row twice keeps four terms in each sum, as the chroma shift expects: reds 10 and
  // 20 sum to 60, four times their mean.
  ChromaRange<L>(u, v, src, src, 0, count, k);
}

template <class L>
void PairRow_c(uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v, const uint8_t* s0, const uint8_t* s1,
               std::ptrdiff_t count, const RgbToYuvCoeffs& k) {
  LumaRange<L>(y0, s0, 0, count, k);
  LumaRange<L>(y1, s1, 0, count, k);
  ChromaRange<L>(u, v, s0, s1, 0, count, k);
}

template <class L>
void Chroma444Row_c(uint8_t* u, uint8_t* v, const uint8_t* src, std::ptrdiff_t count, const RgbToYuvCoeffs& k) {
  Chroma444Range<L>(u, v, src, 0, count, k);
}

// Weights rounded one by one, then G takes up the difference to `total`.
void Quantise(const double m[3], int32_t total, int32_t out[3]) {
  // If the scaled weights are 10.4, 20.4 and 30.4 with total 61, they round to 10, 20 and 30, and
  // G becomes 21.
  for (int j = 0; j < 3; ++j) out[j] = static_cast<int32_t>(std::lround(m[j] * 32768));
  out[1] += total - (out[0] + out[1] + out[2]);
}

}  // namespace

RgbToYuvCoeffs MakeRgbToYuvCoeffs(ColourSpace c) {
  const AffineMap m = RgbToYuvMap(c);
  RgbToYuvCoeffs k{};
  Quantise(m.m[0], static_cast<int32_t>(std::lround((m.m[0][0] + m.m[0][1] + m.m[0][2]) * 32768)), k.y);
  // With weights summing to 0, equal R, G and B cancel and leave kChromaConst >> 17, which is 128.
  Quantise(m.m[1], 0, k.u);
  Quantise(m.m[2], 0, k.v);
  // The cast drops any fraction, so the luma offset must be a whole number. 16384 is half of 2^15
  // and makes the later shift round to nearest.
  k.yConst = static_cast<int32_t>(m.k[0]) * 32768 + 16384;
  return k;
}


// The order must follow Layout4 and then kBgr24Rows and kRgb24Rows, which index these arrays.
#define LUMOCONV2_LAYOUT_ROWS(fn)                                                                  \
  {fn<BgraLayout>, fn<RgbaLayout>, fn<ArgbLayout>, fn<AbgrLayout>, fn<Bgr24Layout>, fn<Rgb24Layout>}
extern const RgbToYuvRows kRgbToYuvRowsC = {LUMOCONV2_LAYOUT_ROWS(LumaRow_c), LUMOCONV2_LAYOUT_ROWS(SingleRow_c),
                                            LUMOCONV2_LAYOUT_ROWS(PairRow_c), LUMOCONV2_LAYOUT_ROWS(Chroma444Row_c)};
#undef LUMOCONV2_LAYOUT_ROWS

extern const ImplTable<const RgbToYuvRows*> kRgbToYuvRowSets = {
    &kRgbToYuvRowsC,
    LUMOCONV2_IMPL_SSE2(&kRgbToYuvRowsSse2),
    LUMOCONV2_IMPL_AVX2(&kRgbToYuvRowsAvx2),
    LUMOCONV2_IMPL_AVXVNNI(&kRgbToYuvRowsAvxVnni),
    LUMOCONV2_IMPL_AVX512(&kRgbToYuvRowsAvx512),
    LUMOCONV2_IMPL_NEON(&kRgbToYuvRowsNeon),
};

}  // namespace lumoconv2::frame
