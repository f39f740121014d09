// FT_CurveMultiply: three per-channel tone curves; the plain variant also
// multiplies each channel by the mask's byte, (curve[v] * m) >> 8.
#ifndef LUMOCONV2_ENGINE_CURVE_MULTIPLY_H
#define LUMOCONV2_ENGINE_CURVE_MULTIPLY_H

#include <cstddef>
#include <cstdint>

#include "common/impl_table.h"
#include "engine/channel_words.h"
#include "primitives/pixel_ops.h"

namespace lumoconv2 {

extern const uint8_t kCurveMultiplyBlue[256];
extern const uint8_t kCurveMultiplyGreen[256];
extern const uint8_t kCurveMultiplyRed[256];

// Variant kernels (FilterKernel). Plain reads mask slot 0; MMX and SSE2 apply
// the curves only and ignore the mask (the remainder of their 2- or 4-pixel
// step gets the same per-pixel formula, so the two give identical bytes).
void CurveMultiplyVariantPlain(unsigned char* frame, int width, int height, unsigned char** masks);
void CurveMultiplyVariantMmx(unsigned char* frame, int width, int height, unsigned char** masks);
void CurveMultiplyVariantSse2(unsigned char* frame, int width, int height, unsigned char** masks);

// One pixel of the curve-only variants; alpha unchanged.
inline void CurveOnlyPixel(uint8_t* p) {
  p[kBlue] = kCurveMultiplyBlue[p[kBlue]];
  p[kGreen] = kCurveMultiplyGreen[p[kGreen]];
  p[kRed] = kCurveMultiplyRed[p[kRed]];
}

// The curves regrouped for word-wise look-ups (two per pixel), built once.
const ChannelWords& CurveMultiplyWords();

// Implementations of the curve-only run of `count` pixels (scalar model, SSE2
// and NEON; an AVX2 vpgatherdd version measured slower), their table, and the run
// with the implementation chosen from it.
void CurveOnlyRun_c(uint8_t* pixels, std::size_t count);
void CurveOnlyRun_sse2(uint8_t* pixels, std::size_t count);
void CurveOnlyRun_neon(uint8_t* pixels, std::size_t count);
using CurveOnlyRunFn = void (*)(uint8_t* pixels, std::size_t count);
extern const ImplTable<CurveOnlyRunFn> kCurveOnlyRunImpls;
void CurveOnlyRun(uint8_t* pixels, std::size_t count);

}  // namespace lumoconv2

#endif
