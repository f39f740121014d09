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

void CurveOverlayVariantPlain(unsigned char* frame, int width, int height, unsigned char** masks);
void CurveOverlayVariantMmx(unsigned char* frame, int width, int height, unsigned char** masks);
void CurveOverlayVariantSse2(unsigned char* frame, int width, int height, unsigned char** masks);

void TintScreenVariantPlain(unsigned char* frame, int width, int height, unsigned char** masks);
void TintScreenVariantMmx(unsigned char* frame, int width, int height, unsigned char** masks);
void TintScreenVariantSse2(unsigned char* frame, int width, int height, unsigned char** masks);

void FadeScreenVariantPlain(unsigned char* frame, int width, int height, unsigned char** masks);
void FadeScreenVariantMmx(unsigned char* frame, int width, int height, unsigned char** masks);
void FadeScreenVariantSse2(unsigned char* frame, int width, int height, unsigned char** masks);

void ScreenCurveVariantPlain(unsigned char* frame, int width, int height, unsigned char** masks);
void ScreenCurveVariantMmx(unsigned char* frame, int width, int height, unsigned char** masks);
void ScreenCurveVariantSse2(unsigned char* frame, int width, int height, unsigned char** masks);

void CurveDarkenVariantPlain(unsigned char* frame, int width, int height, unsigned char** masks);
void CurveDarkenVariantMmx(unsigned char* frame, int width, int height, unsigned char** masks);
void CurveDarkenVariantSse(unsigned char* frame, int width, int height, unsigned char** masks);
void CurveDarkenVariantSse2(unsigned char* frame, int width, int height, unsigned char** masks);

void BurnScreenVariantPlain(unsigned char* frame, int width, int height, unsigned char** masks);
void BurnScreenVariantSse(unsigned char* frame, int width, int height, unsigned char** masks);
void BurnScreenVariantSse2(unsigned char* frame, int width, int height, unsigned char** masks);

// Vector implementations of the SIMD variants over n pixels (x86: SSE2, SSSE3
// for the looks that mix byte pairs, AVX2, AVX-512 for type 9; aarch64: NEON);
// whole groups of 4 (SSE2, SSSE3, NEON) or 8 (AVX2) pixels in vectors, the rest
// through the pixel model; AVX-512 every pixel in vectors, the last 15 or
// fewer under a byte mask.
void CurveOverlayRun_sse2(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void TintScreenRun_sse2(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void FadeScreenRun_sse2(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void ScreenCurveRun_sse2(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void CurveDarkenRun_sse2(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void BurnScreenRun_sse2(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void CurveOverlayRun_ssse3(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void FadeScreenRun_ssse3(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void CurveDarkenRun_ssse3(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void CurveOverlayRun_avx2(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void TintScreenRun_avx2(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void FadeScreenRun_avx2(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void ScreenCurveRun_avx2(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void CurveDarkenRun_avx2(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void BurnScreenRun_avx2(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void BurnScreenRun_avx512(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void CurveOverlayRun_neon(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void TintScreenRun_neon(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void FadeScreenRun_neon(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void ScreenCurveRun_neon(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void CurveDarkenRun_neon(uint8_t* frame, std::size_t n, uint8_t* const* masks);
void BurnScreenRun_neon(uint8_t* frame, std::size_t n, uint8_t* const* masks);

// Per look: the SIMD variants' scalar model, then the vector implementations.
using CurveLookRunFn = void (*)(uint8_t* frame, std::size_t n, uint8_t* const* masks);
extern const ImplTable<CurveLookRunFn> kCurveOverlayRunImpls, kTintScreenRunImpls, kFadeScreenRunImpls,
    kScreenCurveRunImpls, kCurveDarkenRunImpls, kBurnScreenRunImpls;

}  // namespace lumoconv2

#endif
