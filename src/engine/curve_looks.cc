// Scalar kernels of the curve-graded looks and the SSE2-level dispatch.
#include "engine/curve_looks.h"

#include "common/cpu.h"
#include "common/frame_size.h"
#include "engine/curve_looks_pixel.h"
#include "engine/curve_looks_simd.h"

namespace lumoconv2 {

namespace {

// A per-channel map built from a per-byte function of (channel, value).
template <class Fn>
const ChannelWords* WordsOf(Fn fn) {
  uint8_t maps[3][256];
  for (int k = 0; k < 3; ++k)
    for (int x = 0; x < 256; ++x) maps[k][x] = static_cast<uint8_t>(fn(k, x));
  return NewChannelWords(maps[0], maps[1], maps[2]);
}

}  // namespace

// Each table is built once, thread-safely, on first use, and kept.
const ChannelWords& CurveOverlayWords() {
  static const ChannelWords* w = WordsOf([](int k, int x) { return CurveFor(kCurveOverlayCurves, k)[x]; });
  return *w;
}
const ChannelWords& TintScreenWords() {
  static const ChannelWords* w =
      WordsOf([](int k, int x) { return CurveFor(kTintScreenCurves, k)[TintStep(x, kTintScreenTint[k])]; });
  return *w;
}
const uint8_t* TintScreenAlphaMap() {
  static const struct Map {
    uint8_t a[256];
    Map() {
      for (int x = 0; x < 256; ++x) a[x] = static_cast<uint8_t>(TintStep(x, 255));
    }
  } map;
  return map.a;
}
const ChannelWords& FadeScreenWords() {
  static const ChannelWords* w = WordsOf([](int, int x) { return kFadeScreenCurve[x]; });
  return *w;
}
const ChannelWords& ScreenCurveWords() {
  static const ChannelWords* w = WordsOf([](int k, int x) { return CurveFor(kScreenCurveCurves, k)[x]; });
  return *w;
}
const ChannelWords& CurveDarkenWords() {
  static const ChannelWords* w = WordsOf([](int k, int x) {
    const int c = kCurveDarkenCurve[x];
    return c > kCurveDarkenFloor[k] ? c : kCurveDarkenFloor[k];
  });
  return *w;
}
const BurnCurveTable& BurnScreenBurnCurve() {
  static const BurnCurveTable* table = [] {
    auto* t = new uint8_t[3][256][256];
    for (int k = 0; k < 3; ++k)
      for (int m = 0; m < 256; ++m)
        for (int x = 0; x < 256; ++x) t[k][m][x] = CurveFor(kBurnScreenCurves, k)[Burn(x, m, ReciprocalTable())];
    return reinterpret_cast<const BurnCurveTable*>(t);
  }();
  return *table;
}

namespace {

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
