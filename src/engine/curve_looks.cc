// Scalar kernels of the curve-graded looks and the SSE2-level dispatch.
#include "engine/curve_looks.h"

#include "common/cpu.h"
#include "engine/curve_looks_pixel.h"
#include "engine/curve_looks_simd.h"

namespace lumoconv2 {

const CurveLookMaps& GetCurveLookMaps() {
  static const CurveLookMaps* maps = [] {
    auto* m = new CurveLookMaps;  // built once, thread-safely; lives for the process
    for (int x = 0; x < 256; ++x) {
      for (int k = 0; k < 3; ++k) {
        m->tint[k][x] = CurveFor(kTintScreenCurves, k)[TintStep(x, kTintScreenTint[k])];
        const int c = kCurveDarkenCurve[x];
        m->floored[k][x] = static_cast<uint8_t>(c > kCurveDarkenFloor[k] ? c : kCurveDarkenFloor[k]);
        for (int mask = 0; mask < 256; ++mask)
          m->burnCurve[k][mask][x] = CurveFor(kBurnScreenCurves, k)[Burn(x, mask, ReciprocalTable())];
      }
      m->tint[3][x] = static_cast<uint8_t>(TintStep(x, 255));
      m->floored[3][x] = 255;
    }
    return m;
  }();
  return *maps;
}

namespace {

std::size_t PixelCount(int width, int height) {
  return width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
}

// Runs a per-pixel model over the frame with masks 0..kMasks-1 in step.
template <int kMasks, class Pixel>
void RunModel(unsigned char* frame, std::size_t n, unsigned char** masks, Pixel pixel) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t o = i * 4;
    if constexpr (kMasks == 1) pixel(frame + o, masks[0] + o);
    if constexpr (kMasks == 2) pixel(frame + o, masks[0] + o, masks[1] + o);
    if constexpr (kMasks == 3) pixel(frame + o, masks[0] + o, masks[1] + o, masks[2] + o);
  }
}

using VectorRun = void (*)(uint8_t*, std::size_t, uint8_t* const*);

#if LUMOCONV2_ARCH_X86
#define LUMOCONV2_VECTOR_RUN(fn) fn
#else
#define LUMOCONV2_VECTOR_RUN(fn) nullptr
#endif

// The SSE2 variant: the widest vector implementation that runs, else its model.
template <int kMasks, class Pixel>
void RunSimdVariant(unsigned char* frame, std::size_t n, unsigned char** masks, Pixel model, VectorRun sse2,
                    VectorRun avx2) {
  if (avx2 && UseAvx2()) return avx2(frame, n, masks);
  if (sse2 && UseSse2()) return sse2(frame, n, masks);
  RunModel<kMasks>(frame, n, masks, model);
}

}  // namespace

#define LUMOCONV2_CURVE_LOOK(Name, kMasks)                                                      \
  void Name##Plain(unsigned char* f, int w, int h, unsigned char** m) {                          \
    RunModel<kMasks>(f, PixelCount(w, h), m, Name##Pixel<false>);                                 \
  }                                                                                             \
  static void Name##SimdModel(unsigned char* f, int w, int h, unsigned char** m) {              \
    RunModel<kMasks>(f, PixelCount(w, h), m, Name##Pixel<true>);                                  \
  }                                                                                             \
  void Name##Sse2(unsigned char* f, int w, int h, unsigned char** m) {                           \
    RunSimdVariant<kMasks>(f, PixelCount(w, h), m, Name##Pixel<true>, LUMOCONV2_VECTOR_RUN(Name##Run_sse2), \
                          LUMOCONV2_VECTOR_RUN(Name##Run_avx2));            \
  }

LUMOCONV2_CURVE_LOOK(CurveOverlay, 2)
LUMOCONV2_CURVE_LOOK(TintScreen, 2)
LUMOCONV2_CURVE_LOOK(FadeScreen, 3)
LUMOCONV2_CURVE_LOOK(ScreenCurve, 1)
LUMOCONV2_CURVE_LOOK(CurveDarken, 2)
LUMOCONV2_CURVE_LOOK(BurnScreen, 2)
#undef LUMOCONV2_CURVE_LOOK

// The 2-pixel levels compute what the SSE2 level computes, in the scalar model.
void CurveOverlayMmx(unsigned char* f, int w, int h, unsigned char** m) { CurveOverlaySimdModel(f, w, h, m); }
void TintScreenMmx(unsigned char* f, int w, int h, unsigned char** m) { TintScreenSimdModel(f, w, h, m); }
void FadeScreenMmx(unsigned char* f, int w, int h, unsigned char** m) { FadeScreenSimdModel(f, w, h, m); }
void ScreenCurveMmx(unsigned char* f, int w, int h, unsigned char** m) { ScreenCurveSimdModel(f, w, h, m); }
void CurveDarkenMmx(unsigned char* f, int w, int h, unsigned char** m) { CurveDarkenSimdModel(f, w, h, m); }
void CurveDarkenSse(unsigned char* f, int w, int h, unsigned char** m) { CurveDarkenSimdModel(f, w, h, m); }
void BurnScreenSse(unsigned char* f, int w, int h, unsigned char** m) { BurnScreenSimdModel(f, w, h, m); }

}  // namespace lumoconv2
