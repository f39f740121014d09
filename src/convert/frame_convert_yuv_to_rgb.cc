/*
 * Builds the fixed-point coefficients of the Y'CbCr -> RGB rows, the scalar row kernels and the
 * table of row sets. MakeYuvToRgbCoeffs quantises the gains first, then derives the biases from
 * them by running LumaTerm and ChromaTerm over every byte value. The scalar rows apply these
 * coefficients through YuvToRgbRange, so biases and pixels rest on the same floors.
 */
#include "convert/frame_convert_yuv_to_rgb.h"

#include <cmath>

namespace lumoconv2::frame {
namespace {

template <class L, ChromaForm form>
void YuvToRgbRow_c(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                   std::ptrdiff_t count, const YuvToRgbCoeffs& k) {
  YuvToRgbRange<L, form>(dst, y, u, v, 0, count, k);
}

#define LUMOCONV2_FORM_ROWS(form)                                                                  \
  {YuvToRgbRow_c<BgraLayout, form>, YuvToRgbRow_c<RgbaLayout, form>, YuvToRgbRow_c<ArgbLayout, form>, \
   YuvToRgbRow_c<AbgrLayout, form>}
#define LUMOCONV2_FORM_ROWS3(form) {YuvToRgbRow_c<Bgr24Layout, form>, YuvToRgbRow_c<Rgb24Layout, form>}

int Round(double v) { return static_cast<int>(std::lround(v)); }

// Mean of what the floor of a term drops, in units of the term, over all inputs.
double MeanLumaFloorLoss(int gy) {
  double loss = 0;
  for (int y = 0; y < 256; ++y) loss += y * gy / 256.0 - LumaTerm(y, gy);
  return loss / 256;
}
// The right shift floors negative terms too, so no loss is below 0: c = 127, g = 1 gives -1/256 -
// (-1) = 255/256.
double MeanChromaFloorLoss(int g) {
  double loss = 0;
  for (int c = 0; c < 256; ++c) loss += (c - 128) * g / 256.0 - ChromaTerm(c, g);
  return loss / 256;
}

}  // namespace

YuvToRgbCoeffs MakeYuvToRgbCoeffs(ColourSpace c) {
  const AffineMap m = YuvToRgbMap(c);
  YuvToRgbCoeffs k{};
  // The luma gain of the R row serves all three channels.
  k.gy = Round(m.m[0][0] * 16384);
  k.vr = Round(m.m[0][2] * 8192);
  k.ug = Round(m.m[1][1] * 8192);
  k.vg = Round(m.m[1][2] * 8192);
  k.ub = Round(m.m[2][1] * 8192);
  // Black level with the quantised gain, + 32 to round the final shift, and
  // the mean loss of each floor given back (chroma terms count twice).
  const double yOffset = c.full ? 0.0 : 16.0;
  // With gy = 19077 and offset 16 the first term is -1192.3, which cancels LumaTerm(16, gy) =
  // 1192; 32 is half of the final divisor 64.
  const double black = -k.gy * yOffset / 256.0 + 32.0 + MeanLumaFloorLoss(k.gy);
  k.kr = Round(black + 2 * MeanChromaFloorLoss(k.vr));
  // G adds two separately floored chroma terms, so it takes back both losses.
  k.kg = Round(black + 2 * (MeanChromaFloorLoss(k.ug) + MeanChromaFloorLoss(k.vg)));
  k.kb = Round(black + 2 * MeanChromaFloorLoss(k.ub));
  return k;
}


// The forms must stand in ChromaForm order, as that enum sizes the first index.
extern const YuvToRgbRows kYuvToRgbRowsC = {
    {LUMOCONV2_FORM_ROWS(kHalfPlanar), LUMOCONV2_FORM_ROWS(kHalfPaired), LUMOCONV2_FORM_ROWS(kFull),
     LUMOCONV2_FORM_ROWS(kPackedYuyv), LUMOCONV2_FORM_ROWS(kPackedUyvy)},
    {LUMOCONV2_FORM_ROWS3(kHalfPlanar), LUMOCONV2_FORM_ROWS3(kHalfPaired), LUMOCONV2_FORM_ROWS3(kFull),
     LUMOCONV2_FORM_ROWS3(kPackedYuyv), LUMOCONV2_FORM_ROWS3(kPackedUyvy)}};
#undef LUMOCONV2_FORM_ROWS3
#undef LUMOCONV2_FORM_ROWS

extern const ImplTable<const YuvToRgbRows*> kYuvToRgbRowSets = {
    &kYuvToRgbRowsC,
    LUMOCONV2_IMPL_SSE2(&kYuvToRgbRowsSse2),
    LUMOCONV2_IMPL_AVX2(&kYuvToRgbRowsAvx2),
    LUMOCONV2_IMPL_AVX512(&kYuvToRgbRowsAvx512),
    LUMOCONV2_IMPL_NEON(&kYuvToRgbRowsNeon),
};

}  // namespace lumoconv2::frame
