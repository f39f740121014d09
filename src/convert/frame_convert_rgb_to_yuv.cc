#include "convert/frame_convert_rgb_to_yuv.h"

#include <cmath>

#include "common/cpu.h"

namespace lumoconv2::frame {
namespace {

template <class L>
void LumaRow_c(uint8_t* y, const uint8_t* src, std::ptrdiff_t count, const RgbToYuvCoeffs& k) {
  LumaRange<L>(y, src, 0, count, k);
}
template <class L>
void ChromaRow_c(uint8_t* u, uint8_t* v, const uint8_t* s0, const uint8_t* s1, std::ptrdiff_t count,
                 const RgbToYuvCoeffs& k) {
  ChromaRange<L>(u, v, s0, s1, 0, count, k);
}

template <class L>
void PairRow_c(uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v, const uint8_t* s0, const uint8_t* s1,
               std::ptrdiff_t count, const RgbToYuvCoeffs& k) {
  LumaRange<L>(y0, s0, 0, count, k);
  LumaRange<L>(y1, s1, 0, count, k);
  ChromaRange<L>(u, v, s0, s1, 0, count, k);
}

template <class L>
void FillLayout(RgbToYuvRows& rows, int layout) {
  rows.luma[layout] = LumaRow_c<L>;
  rows.chroma[layout] = ChromaRow_c<L>;
  rows.pair[layout] = PairRow_c<L>;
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

void ChromaRow444(uint8_t* u, uint8_t* v, const uint8_t* bgra, std::ptrdiff_t count, const RgbToYuvCoeffs& k) {
  for (std::ptrdiff_t x = 0; x < count; ++x) {
    const uint8_t* p = bgra + 4 * x;
    u[x] = ChromaOf(k.u, 4 * p[2], 4 * p[1], 4 * p[0]);
    v[x] = ChromaOf(k.v, 4 * p[2], 4 * p[1], 4 * p[0]);
  }
}

RgbToYuvRows ChooseRgbToYuvRows(uint32_t implementations) {
  RgbToYuvRows rows{};
  FillLayout<BgraLayout>(rows, kBgra);
  FillLayout<RgbaLayout>(rows, kRgba);
  FillLayout<ArgbLayout>(rows, kArgb);
  FillLayout<AbgrLayout>(rows, kAbgr);
#if LUMOCONV2_ARCH_X86
  if (!(implementations & kImplSse2)) return rows;
  FillRgbToYuvRowsSse2(rows);
  if (!(implementations & kImplAvx2)) return rows;
  FillRgbToYuvRowsAvx2(rows);
#elif LUMOCONV2_ARCH_ARM64
  if (implementations & kImplNeon) FillRgbToYuvRowsNeon(rows);
#endif
  return rows;
}

}  // namespace lumoconv2::frame
