// Kernels of the curve-graded looks, one per variant level the catalogue names:
//   type 2 FT_CurveOverlay, 4 FT_TintScreen, 5 FT_FadeScreen, 7 FT_ScreenCurve:
//     plain, MMX, SSE2;
//   type 8 FT_CurveDarken: plain, MMX, SSE, SSE2;
//   type 9 FT_BurnScreen: plain, SSE, SSE2.
// The SIMD levels of a type all give the same bytes (they differ from plain in
// the alpha byte only); the SSE2 kernels run a vector implementation when the
// processor has one. All are FilterKernel: frame and the fitted masks, each
// width * height RGB32 pixels.
#ifndef LUMOCONV2_ENGINE_CURVE_LOOKS_H
#define LUMOCONV2_ENGINE_CURVE_LOOKS_H

#include <cstddef>
#include <cstdint>

#include "common/impl_table.h"
#include "lumoconv2/types.h"

namespace lumoconv2 {

void CurveOverlayPlain(unsigned char* frame, int width, int height, unsigned char** masks);
void CurveOverlayMmx(unsigned char* frame, int width, int height, unsigned char** masks);
void CurveOverlaySse2(unsigned char* frame, int width, int height, unsigned char** masks);

void TintScreenPlain(unsigned char* frame, int width, int height, unsigned char** masks);
void TintScreenMmx(unsigned char* frame, int width, int height, unsigned char** masks);
void TintScreenSse2(unsigned char* frame, int width, int height, unsigned char** masks);

void FadeScreenPlain(unsigned char* frame, int width, int height, unsigned char** masks);
void FadeScreenMmx(unsigned char* frame, int width, int height, unsigned char** masks);
void FadeScreenSse2(unsigned char* frame, int width, int height, unsigned char** masks);

void ScreenCurvePlain(unsigned char* frame, int width, int height, unsigned char** masks);
void ScreenCurveMmx(unsigned char* frame, int width, int height, unsigned char** masks);
void ScreenCurveSse2(unsigned char* frame, int width, int height, unsigned char** masks);

void CurveDarkenPlain(unsigned char* frame, int width, int height, unsigned char** masks);
void CurveDarkenMmx(unsigned char* frame, int width, int height, unsigned char** masks);
void CurveDarkenSse(unsigned char* frame, int width, int height, unsigned char** masks);
void CurveDarkenSse2(unsigned char* frame, int width, int height, unsigned char** masks);

void BurnScreenPlain(unsigned char* frame, int width, int height, unsigned char** masks);
void BurnScreenSse(unsigned char* frame, int width, int height, unsigned char** masks);
void BurnScreenSse2(unsigned char* frame, int width, int height, unsigned char** masks);

// Vector implementations of the SIMD variants over n pixels (x86 only; AVX2
// ones need the processor's AVX2); whole groups of 4 (SSE2) or 8 (AVX2) pixels
// in vectors, the rest through the pixel model.
void CurveOverlayRun_sse2(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void TintScreenRun_sse2(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void FadeScreenRun_sse2(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void ScreenCurveRun_sse2(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void CurveDarkenRun_sse2(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void BurnScreenRun_sse2(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void CurveOverlayRun_avx2(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void TintScreenRun_avx2(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void FadeScreenRun_avx2(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void ScreenCurveRun_avx2(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void CurveDarkenRun_avx2(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void BurnScreenRun_avx2(uint8_t* frame, std::size_t n, uint8_t* const* masks);

// Per look: the SIMD variants' scalar model, then the vector implementations.
using CurveLookRunFn = void (*)(uint8_t* frame, std::size_t n, uint8_t* const* masks);
extern const ImplTable<CurveLookRunFn> kCurveOverlayRunImpls, kTintScreenRunImpls, kFadeScreenRunImpls,
    kScreenCurveRunImpls, kCurveDarkenRunImpls, kBurnScreenRunImpls;

}  // namespace lumoconv2

#endif
