// Scalar kernels of the curve-graded looks and the SSE2-level dispatch.
#include "engine/curve_looks.h"

#include "common/frame_size.h"
#include "engine/curve_looks_pixel.h"
#include "engine/curve_looks_simd.h"

namespace lumoconv2 {

namespace {

// A per-channel map built from a per-byte function of (channel, value).
template <class Fn>
const ChannelWords* WordsOf(Fn fn) {
  uint8_t maps[3][256];
  // Channel order is 0 blue, 1 green, 2 red, matching the arguments of NewChannelWords below. The
  // result of fn is cut to its low 8 bits, so fn must stay within 0..255; a 256 would be stored as
  // 0.
  for (int k = 0; k < 3; ++k)
    for (int x = 0; x < 256; ++x) maps[k][x] = static_cast<uint8_t>(fn(k, x));
  // The maps may live on the stack because every entry is copied into the new ChannelWords before
  // this returns.
  return NewChannelWords(maps[0], maps[1], maps[2]);
}

}  // namespace

// Each table is built once, thread-safely, on first use, and kept.
const ChannelWords& CurveOverlayWords() {
  static const ChannelWords* w = WordsOf([](int k, int x) { return CurveFor(kCurveOverlayCurves, k)[x]; });
  return *w;
}
// Tint and curve collapse into one look-up per channel: a byte first goes through TintStep with
// that channel's tint, and the result indexes the curve. Swapping the two steps would give
// different bytes.
const ChannelWords& TintScreenWords() {
  static const ChannelWords* w =
      WordsOf([](int k, int x) { return CurveFor(kTintScreenCurves, k)[TintStep(x, kTintScreenTint[k])]; });
  return *w;
}
// Alpha takes the tint step with 255 and no curve, so it needs a byte map of its own beside the
// colour words. The constructor runs inside the static's initialisation, so callers on other
// threads see the map filled.
const uint8_t* TintScreenAlphaMap() {
  static const struct Map {
    uint8_t a[256 + 3] = {};  // padded: 4-byte gathers may read at a[255]
    Map() {
      for (int x = 0; x < 256; ++x) a[x] = static_cast<uint8_t>(TintStep(x, 255));
    }
  } map;
  return map.a;
}
const ChannelWords& FadeScreenWords() {
  // One curve serves all three channels, so the channel index is ignored.
  static const ChannelWords* w = WordsOf([](int, int x) { return kFadeScreenCurve[x]; });
  return *w;
}
const ChannelWords& ScreenCurveWords() {
  static const ChannelWords* w = WordsOf([](int k, int x) { return CurveFor(kScreenCurveCurves, k)[x]; });
  return *w;
}
const ChannelWords& CurveDarkenWords() {
  // The floor is applied after the curve: with a floor of 40, a curve value of 25 is stored as 40,
  // while 90 stays 90.
  static const ChannelWords* w = WordsOf([](int k, int x) {
    const int c = kCurveDarkenCurve[x];
    return c > kCurveDarkenFloor[k] ? c : kCurveDarkenFloor[k];
  });
  return *w;
}
// Precomputes the burn followed by the curve for every channel, mask byte and pixel byte, 3 * 256
// * 256 = 196608 bytes. The 256 results for one channel and mask byte lie together, indexed by the
// pixel byte.
const BurnCurveTable& BurnScreenBurnCurve() {
  static const BurnCurveTable* table = [] {
    auto* t = new uint8_t[3][256][256];
    for (int k = 0; k < 3; ++k)
      for (int m = 0; m < 256; ++m)
        for (int x = 0; x < 256; ++x) t[k][m][x] = CurveFor(kBurnScreenCurves, k)[Burn(x, m, ReciprocalTable())];
    // The cast relies on BurnCurveTable having the same [channel][mask][pixel] byte layout as the
    // array; changing one side alone would mix up the indices.
    return reinterpret_cast<const BurnCurveTable*>(t);
  }();
  return *table;
}

namespace {

// Runs a per-pixel model over the frame with masks 0..kMasks-1 in step.
template <int kMasks, class Pixel>
void RunModel(unsigned char* frame, std::size_t n, uint8_t* const* masks, Pixel pixel) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t o = i * 4;
    // Only the branch for kMasks is instantiated, so pixel needs to accept just that many mask
    // pointers. Frame and masks share the byte offset: pixel 5 starts at byte 20 in each of them.
    if constexpr (kMasks == 1) pixel(frame + o, masks[0] + o);
    if constexpr (kMasks == 2) pixel(frame + o, masks[0] + o, masks[1] + o);
    if constexpr (kMasks == 3) pixel(frame + o, masks[0] + o, masks[1] + o, masks[2] + o);
  }
}

// The SIMD variants' scalar model as a run over n pixels.
template <int kMasks, auto Pixel>
void SimdModelRun(uint8_t* frame, std::size_t n, uint8_t* const* masks) {
  // Taking Pixel as a template argument leaves a plain function with the CurveLookRunFn signature,
  // so it can sit in an ImplTable beside the vector versions.
  RunModel<kMasks>(frame, n, masks, Pixel);
}

void RunLook(const ImplTable<CurveLookRunFn>& impls, unsigned char* frame, int width, int height,
             unsigned char** masks) {
  // Width and height are reduced to one pixel count, so the frame and masks must be packed without
  // row padding.
  Choose(impls)(frame, PixelCount(width, height), masks);
}

}  // namespace

// Which entry runs depends on the processor, so a change to a <true> pixel model has to be matched
// in each vector version to keep the output bytes equal.
const ImplTable<CurveLookRunFn> kCurveOverlayRunImpls = {
    SimdModelRun<2, CurveOverlayPixel<true>>,
    LUMOCONV2_IMPL_SSE2(CurveOverlayRun_sse2),
    LUMOCONV2_IMPL_SSSE3(CurveOverlayRun_ssse3),
    LUMOCONV2_IMPL_AVX2(CurveOverlayRun_avx2),
    LUMOCONV2_IMPL_NEON(CurveOverlayRun_neon),
};
const ImplTable<CurveLookRunFn> kTintScreenRunImpls = {
    SimdModelRun<2, TintScreenPixel<true>>,
    LUMOCONV2_IMPL_SSE2(TintScreenRun_sse2),
    LUMOCONV2_IMPL_AVX2(TintScreenRun_avx2),
    LUMOCONV2_IMPL_NEON(TintScreenRun_neon),
};
const ImplTable<CurveLookRunFn> kFadeScreenRunImpls = {
    SimdModelRun<3, FadeScreenPixel<true>>,
    LUMOCONV2_IMPL_SSE2(FadeScreenRun_sse2),
    LUMOCONV2_IMPL_SSSE3(FadeScreenRun_ssse3),
    LUMOCONV2_IMPL_AVX2(FadeScreenRun_avx2),
    LUMOCONV2_IMPL_NEON(FadeScreenRun_neon),
};
const ImplTable<CurveLookRunFn> kScreenCurveRunImpls = {
    SimdModelRun<1, ScreenCurvePixel<true>>,
    LUMOCONV2_IMPL_SSE2(ScreenCurveRun_sse2),
    LUMOCONV2_IMPL_AVX2(ScreenCurveRun_avx2),
    LUMOCONV2_IMPL_NEON(ScreenCurveRun_neon),
};
const ImplTable<CurveLookRunFn> kCurveDarkenRunImpls = {
    SimdModelRun<2, CurveDarkenPixel<true>>,
    LUMOCONV2_IMPL_SSE2(CurveDarkenRun_sse2),
    LUMOCONV2_IMPL_SSSE3(CurveDarkenRun_ssse3),
    LUMOCONV2_IMPL_AVX2(CurveDarkenRun_avx2),
    LUMOCONV2_IMPL_NEON(CurveDarkenRun_neon),
};
const ImplTable<CurveLookRunFn> kBurnScreenRunImpls = {
    SimdModelRun<2, BurnScreenPixel<true>>,
    LUMOCONV2_IMPL_SSE2(BurnScreenRun_sse2),
    LUMOCONV2_IMPL_AVX2(BurnScreenRun_avx2),
    LUMOCONV2_IMPL_AVX512(BurnScreenRun_avx512),
    LUMOCONV2_IMPL_NEON(BurnScreenRun_neon),
};

// The plain variants use the <false> model and call RunModel directly, bypassing the
// implementation tables, so they take the scalar loop on every processor.
void CurveOverlayVariantPlain(unsigned char* f, int w, int h, unsigned char** m) {
  RunModel<2>(f, PixelCount(w, h), m, CurveOverlayPixel<false>);
}
void CurveOverlayVariantSse2(unsigned char* f, int w, int h, unsigned char** m) {
  RunLook(kCurveOverlayRunImpls, f, w, h, m);
}
void TintScreenVariantPlain(unsigned char* f, int w, int h, unsigned char** m) {
  RunModel<2>(f, PixelCount(w, h), m, TintScreenPixel<false>);
}
void TintScreenVariantSse2(unsigned char* f, int w, int h, unsigned char** m) {
  RunLook(kTintScreenRunImpls, f, w, h, m);
}
// Reads masks[0] to masks[2], so three fitted masks must be supplied.
void FadeScreenVariantPlain(unsigned char* f, int w, int h, unsigned char** m) {
  RunModel<3>(f, PixelCount(w, h), m, FadeScreenPixel<false>);
}
void FadeScreenVariantSse2(unsigned char* f, int w, int h, unsigned char** m) {
  RunLook(kFadeScreenRunImpls, f, w, h, m);
}
void ScreenCurveVariantPlain(unsigned char* f, int w, int h, unsigned char** m) {
  RunModel<1>(f, PixelCount(w, h), m, ScreenCurvePixel<false>);
}
void ScreenCurveVariantSse2(unsigned char* f, int w, int h, unsigned char** m) {
  RunLook(kScreenCurveRunImpls, f, w, h, m);
}
void CurveDarkenVariantPlain(unsigned char* f, int w, int h, unsigned char** m) {
  RunModel<2>(f, PixelCount(w, h), m, CurveDarkenPixel<false>);
}
void CurveDarkenVariantSse2(unsigned char* f, int w, int h, unsigned char** m) {
  RunLook(kCurveDarkenRunImpls, f, w, h, m);
}
void BurnScreenVariantPlain(unsigned char* f, int w, int h, unsigned char** m) {
  RunModel<2>(f, PixelCount(w, h), m, BurnScreenPixel<false>);
}
void BurnScreenVariantSse2(unsigned char* f, int w, int h, unsigned char** m) {
  RunLook(kBurnScreenRunImpls, f, w, h, m);
}

// The 2-pixel levels compute what the SSE2 level computes, in the scalar model.
void CurveOverlayVariantMmx(unsigned char* f, int w, int h, unsigned char** m) {
  SimdModelRun<2, CurveOverlayPixel<true>>(f, PixelCount(w, h), m);
}
void TintScreenVariantMmx(unsigned char* f, int w, int h, unsigned char** m) {
  SimdModelRun<2, TintScreenPixel<true>>(f, PixelCount(w, h), m);
}
void FadeScreenVariantMmx(unsigned char* f, int w, int h, unsigned char** m) {
  SimdModelRun<3, FadeScreenPixel<true>>(f, PixelCount(w, h), m);
}
void ScreenCurveVariantMmx(unsigned char* f, int w, int h, unsigned char** m) {
  SimdModelRun<1, ScreenCurvePixel<true>>(f, PixelCount(w, h), m);
}
void CurveDarkenVariantMmx(unsigned char* f, int w, int h, unsigned char** m) {
  SimdModelRun<2, CurveDarkenPixel<true>>(f, PixelCount(w, h), m);
}
// Runs the same model as the MMX level above; the two must stay the same to keep the SIMD levels
// byte-identical.
void CurveDarkenVariantSse(unsigned char* f, int w, int h, unsigned char** m) {
  SimdModelRun<2, CurveDarkenPixel<true>>(f, PixelCount(w, h), m);
}
void BurnScreenVariantSse(unsigned char* f, int w, int h, unsigned char** m) {
  SimdModelRun<2, BurnScreenPixel<true>>(f, PixelCount(w, h), m);
}

}  // namespace lumoconv2
