#include "convert/frame_convert_yuv_to_rgb.h"

#include <cmath>

#include "common/cpu.h"

namespace lumoconv2::frame {
namespace {

template <class L, ChromaForm form>
void YuvToRgbRow_c(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                   std::ptrdiff_t count, const YuvToRgbCoeffs& k) {
  YuvToRgbRange<L, form>(dst, y, u, v, 0, count, k);
}

template <ChromaForm form>
void FillForm(YuvToRgbRows& rows) {
  rows.row[form][kBgra] = YuvToRgbRow_c<BgraLayout, form>;
  rows.row[form][kRgba] = YuvToRgbRow_c<RgbaLayout, form>;
  rows.row[form][kArgb] = YuvToRgbRow_c<ArgbLayout, form>;
  rows.row[form][kAbgr] = YuvToRgbRow_c<AbgrLayout, form>;
}

int Round(double v) { return static_cast<int>(std::lround(v)); }

// Mean of what the floor of a term drops, in units of the term, over all inputs.
double MeanLumaFloorLoss(int gy) {
  double loss = 0;
  for (int y = 0; y < 256; ++y) loss += y * gy / 256.0 - LumaTerm(y, gy);
  return loss / 256;
}
double MeanChromaFloorLoss(int g) {
  double loss = 0;
  for (int c = 0; c < 256; ++c) loss += (c - 128) * g / 256.0 - ChromaTerm(c, g);
  return loss / 256;
}

}  // namespace

YuvToRgbCoeffs MakeYuvToRgbCoeffs(ColourSpace c) {
  const AffineMap m = YuvToRgbMap(c);
  YuvToRgbCoeffs k{};
  k.gy = Round(m.m[0][0] * 16384);
  k.vr = Round(m.m[0][2] * 8192);
  k.ug = Round(m.m[1][1] * 8192);
  k.vg = Round(m.m[1][2] * 8192);
  k.ub = Round(m.m[2][1] * 8192);
  // Black level with the quantised gain, + 32 to round the final shift, and
  // the mean loss of each floor given back (chroma terms count twice).
  const double yOffset = c.full ? 0.0 : 16.0;
  const double black = -k.gy * yOffset / 256.0 + 32.0 + MeanLumaFloorLoss(k.gy);
  k.kr = Round(black + 2 * MeanChromaFloorLoss(k.vr));
  k.kg = Round(black + 2 * (MeanChromaFloorLoss(k.ug) + MeanChromaFloorLoss(k.vg)));
  k.kb = Round(black + 2 * MeanChromaFloorLoss(k.ub));
  return k;
}

YuvToRgbRows ChooseYuvToRgbRows(uint32_t implementations) {
  YuvToRgbRows rows{};
  FillForm<kHalfPlanar>(rows);
  FillForm<kHalfPaired>(rows);
  FillForm<kFull>(rows);
#if LUMOCONV2_ARCH_X86
  if (!(implementations & kImplSse2)) return rows;
  FillYuvToRgbRowsSse2(rows);
  if (!(implementations & kImplAvx2)) return rows;
  FillYuvToRgbRowsAvx2(rows);
#elif LUMOCONV2_ARCH_ARM64
  if (implementations & kImplNeon) FillYuvToRgbRowsNeon(rows);
#endif
  return rows;
}

}  // namespace lumoconv2::frame
