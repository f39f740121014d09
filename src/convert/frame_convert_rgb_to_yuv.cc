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
  for (int j = 0; j < 3; ++j) out[j] = static_cast<int32_t>(std::lround(m[j] * 32768));
  out[1] += total - (out[0] + out[1] + out[2]);
}

}  // namespace

RgbToYuvCoeffs MakeRgbToYuvCoeffs(ColourSpace c) {
  const AffineMap m = RgbToYuvMap(c);
  RgbToYuvCoeffs k{};
  Quantise(m.m[0], static_cast<int32_t>(std::lround((m.m[0][0] + m.m[0][1] + m.m[0][2]) * 32768)), k.y);
  Quantise(m.m[1], 0, k.u);
  Quantise(m.m[2], 0, k.v);
  k.yConst = static_cast<int32_t>(m.k[0]) * 32768 + 16384;
  return k;
}


extern const RgbToYuvRows kRgbToYuvRowsC = {
    {LumaRow_c<BgraLayout>, LumaRow_c<RgbaLayout>, LumaRow_c<ArgbLayout>, LumaRow_c<AbgrLayout>},
    {SingleRow_c<BgraLayout>, SingleRow_c<RgbaLayout>, SingleRow_c<ArgbLayout>, SingleRow_c<AbgrLayout>},
    {PairRow_c<BgraLayout>, PairRow_c<RgbaLayout>, PairRow_c<ArgbLayout>, PairRow_c<AbgrLayout>},
    {Chroma444Row_c<BgraLayout>, Chroma444Row_c<RgbaLayout>, Chroma444Row_c<ArgbLayout>, Chroma444Row_c<AbgrLayout>}};

extern const ImplTable<const RgbToYuvRows*> kRgbToYuvRowSets = {
    &kRgbToYuvRowsC,
    LUMOCONV2_IMPL_SSE2(&kRgbToYuvRowsSse2),
    LUMOCONV2_IMPL_AVX2(&kRgbToYuvRowsAvx2),
    LUMOCONV2_IMPL_AVXVNNI(&kRgbToYuvRowsAvxVnni),
    LUMOCONV2_IMPL_AVX512(&kRgbToYuvRowsAvx512),
    LUMOCONV2_IMPL_NEON(&kRgbToYuvRowsNeon),
};

}  // namespace lumoconv2::frame
