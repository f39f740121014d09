// Kernels of filter types 12 to 15.
//
// The scalar path runs each type's steps (the primitives) chunk by chunk, all
// steps on one chunk before the next, so frame and mask stay in cache. Every
// step is per pixel and only the chunk holding the frame's last pixels sees a
// group remainder, so the bytes equal those of each step run over the whole
// frame. With vector implementations, the fused ones (layered_filters_groups.h)
// take the whole 4-pixel groups instead.
#include "engine/layered_filters.h"

#include <cstddef>

#include "common/cpu.h"
#include "engine/layered_filters_impl.h"
#include "primitives/blend.h"

namespace lumoconv2 {
namespace {

constexpr std::size_t kChunkPixels = 2048;  // multiple of every group size

const ColorTable& BuiltTable(int brightness, int contrast, int tint, int saturation, ColorTable* storage) {
  BuildColorTable(storage, brightness, contrast, tint, saturation);
  return *storage;
}

// The scalar model of the fused passes: the steps do every pixel.
std::size_t StepsOnly(bool, uint8_t*, const uint8_t*, const uint8_t*, std::size_t) { return 0; }

// Runs the chosen fused implementation of the type, then step(frame, mask1,
// mask2, pixels) chunk by chunk on the pixels it left; each chunk is handed to
// the primitives as a frame of one row. The vector implementations take the
// whole 4-pixel groups, so the steps (which leave the SIMD levels' group
// remainder as it is) see only the last pixels.
template <class Step>
void RunType(VariantLevel level, const ImplTable<LayeredGroupsFn>& groups, unsigned char* frame, int width,
             int height, unsigned char** masks, int maskCount, Step step) {
  const std::size_t pixels = PixelCount(width, height);
  if (pixels == 0 || frame == nullptr || masks == nullptr || masks[0] == nullptr ||
      (maskCount > 1 && masks[1] == nullptr))
    return;
  std::size_t start =
      Choose(groups)(level == kVariantPlain, frame, masks[0], maskCount > 1 ? masks[1] : nullptr, pixels);
  for (; start < pixels; start += kChunkPixels) {
    const std::size_t n = pixels - start < kChunkPixels ? pixels - start : kChunkPixels;
    const std::size_t offset = start * 4;
    step(frame + offset, masks[0] + offset, maskCount > 1 ? masks[1] + offset : nullptr, static_cast<int>(n));
  }
}

template <VariantLevel L>
void CurveScreen(unsigned char* frame, int width, int height, unsigned char** masks) {
  const ColorTable& table = CurveScreenTable();
  RunType(L, kCurveScreenGroupsImpls, frame, width, height, masks, 1,
          [&](uint8_t* f, const uint8_t* m1, const uint8_t*, int n) {
            ApplyColorTable(f, n, 1, table, 10);
            ScreenBlend(L, f, m1, n, 1, 1.0);
          });
}

template <VariantLevel L>
void TintSoftLight(unsigned char* frame, int width, int height, unsigned char** masks) {
  const ColorTable& base = TintSoftLightBaseTable();
  const ColorTable& segment = TintSoftLightSegmentTable();
  RunType(L, kTintSoftLightGroupsImpls, frame, width, height, masks, 1,
          [&](uint8_t* f, const uint8_t* m1, const uint8_t*, int n) {
            LightenColor(L, f, n, 1, kTintSoftLightLighten, 0.4);
            ExclusionColor(L, ExclusionFamily::kB, f, n, 1, kTintSoftLightExclusion, 0.2);
            ApplyColorTable(f, n, 1, base, 0);
            SoftLightBlendFixed(f, m1, n, 1, 0.4);
            ApplyColorTable(f, n, 1, segment, 99);
          });
}

template <VariantLevel L>
void TintSoftDarken(unsigned char* frame, int width, int height, unsigned char** masks) {
  RunType(L, kTintSoftDarkenGroupsImpls, frame, width, height, masks, 2,
          [&](uint8_t* f, const uint8_t* m1, const uint8_t* m2, int n) {
            ExclusionColor(L, ExclusionFamily::kA, f, n, 1, kTintSoftDarkenExclusion, 0.2);
            BrightnessContrast(L, f, 25, -5, 0, n, 1);
            if (L == kVariantPlain)
              SoftLightBlend(f, m1, n, 1, 0.5);
            else
              SoftLightBlendFixed(f, m1, n, 1, 0.5);
            DarkenByMask(L, f, m2, n, 1);
          });
}

template <VariantLevel L>
void SoftOverlayScreen(unsigned char* frame, int width, int height, unsigned char** masks) {
  RunType(L, kSoftOverlayScreenGroupsImpls, frame, width, height, masks, 1,
          [&](uint8_t* f, const uint8_t* m1, const uint8_t*, int n) {
            BrightnessContrast(L, f, 15, -10, 0, n, 1);
            if (L == kVariantPlain)
              SoftLightBlend(f, m1, n, 1, 1.0);
            else
              SoftLightBlendFixed(f, m1, n, 1, 1.0);
            OverlayBlend(L, f, m1, n, 1, 0.3);
            ScreenBlend(L, f, m1, n, 1, 0.3);
          });
}

}  // namespace

const ImplTable<LayeredGroupsFn> kCurveScreenGroupsImpls = {
    StepsOnly,
    LUMOCONV2_IMPL_SSE2(CurveScreenGroups_sse2),
    LUMOCONV2_IMPL_SSSE3(CurveScreenGroups_ssse3),
    LUMOCONV2_IMPL_AVX2(CurveScreenGroups_avx2),
    LUMOCONV2_IMPL_AVX512(CurveScreenGroups_avx512),
    LUMOCONV2_IMPL_NEON(CurveScreenGroups_neon),
};
const ImplTable<LayeredGroupsFn> kTintSoftLightGroupsImpls = {
    StepsOnly,
    LUMOCONV2_IMPL_SSE2(TintSoftLightGroups_sse2),
    LUMOCONV2_IMPL_SSSE3(TintSoftLightGroups_ssse3),
    LUMOCONV2_IMPL_AVX2(TintSoftLightGroups_avx2),
    LUMOCONV2_IMPL_AVX512(TintSoftLightGroups_avx512),
    LUMOCONV2_IMPL_NEON(TintSoftLightGroups_neon),
};
const ImplTable<LayeredGroupsFn> kTintSoftDarkenGroupsImpls = {
    StepsOnly,
    LUMOCONV2_IMPL_SSE2(TintSoftDarkenGroups_sse2),
    LUMOCONV2_IMPL_AVX2(TintSoftDarkenGroups_avx2),
    LUMOCONV2_IMPL_AVX512(TintSoftDarkenGroups_avx512),
    LUMOCONV2_IMPL_NEON(TintSoftDarkenGroups_neon),
};
const ImplTable<LayeredGroupsFn> kSoftOverlayScreenGroupsImpls = {
    StepsOnly,
    LUMOCONV2_IMPL_SSE2(SoftOverlayScreenGroups_sse2),
    nullptr,
    LUMOCONV2_IMPL_AVX512(SoftOverlayScreenGroups_avx512),
    LUMOCONV2_IMPL_NEON(SoftOverlayScreenGroups_neon),
};

const ColorTable& CurveScreenTable() {
  static ColorTable storage{};
  static const ColorTable& table = BuiltTable(10, 10, 0, 10, &storage);
  return table;
}

const ColorTable& TintSoftLightBaseTable() {
  static ColorTable storage{};
  static const ColorTable& table = BuiltTable(5, 20, 0, 0, &storage);
  return table;
}

const ColorTable& TintSoftLightSegmentTable() {
  static ColorTable storage{};
  static const ColorTable& table = BuiltTable(0, 0, 0, 99, &storage);
  return table;
}

void SetUpCurveScreen() {
  (void)CurveScreenTable();
  PrepareLayeredGroups(12);
}
void SetUpTintSoftLight() {
  (void)TintSoftLightBaseTable();
  (void)TintSoftLightSegmentTable();
  (void)SqrtTable();
  PrepareLayeredGroups(13);
}
void SetUpTintSoftDarken() {
  (void)SqrtTable();
  PrepareLayeredGroups(14);
}
void SetUpSoftOverlayScreen() {
  (void)SqrtTable();
  PrepareLayeredGroups(15);
}

void CurveScreenVariantPlain(unsigned char* frame, int width, int height, unsigned char** masks) {
  CurveScreen<kVariantPlain>(frame, width, height, masks);
}
void CurveScreenVariantMmx(unsigned char* frame, int width, int height, unsigned char** masks) {
  CurveScreen<kVariantMmx>(frame, width, height, masks);
}
void CurveScreenVariantSse2(unsigned char* frame, int width, int height, unsigned char** masks) {
  CurveScreen<kVariantSse2>(frame, width, height, masks);
}
void TintSoftLightVariantPlain(unsigned char* frame, int width, int height, unsigned char** masks) {
  TintSoftLight<kVariantPlain>(frame, width, height, masks);
}
void TintSoftLightVariantMmx(unsigned char* frame, int width, int height, unsigned char** masks) {
  TintSoftLight<kVariantMmx>(frame, width, height, masks);
}
void TintSoftLightVariantSse2(unsigned char* frame, int width, int height, unsigned char** masks) {
  TintSoftLight<kVariantSse2>(frame, width, height, masks);
}
void TintSoftDarkenVariantPlain(unsigned char* frame, int width, int height, unsigned char** masks) {
  TintSoftDarken<kVariantPlain>(frame, width, height, masks);
}
void TintSoftDarkenVariantMmx(unsigned char* frame, int width, int height, unsigned char** masks) {
  TintSoftDarken<kVariantMmx>(frame, width, height, masks);
}
void TintSoftDarkenVariantSse2(unsigned char* frame, int width, int height, unsigned char** masks) {
  TintSoftDarken<kVariantSse2>(frame, width, height, masks);
}
void SoftOverlayScreenVariantPlain(unsigned char* frame, int width, int height, unsigned char** masks) {
  SoftOverlayScreen<kVariantPlain>(frame, width, height, masks);
}
void SoftOverlayScreenVariantMmx(unsigned char* frame, int width, int height, unsigned char** masks) {
  SoftOverlayScreen<kVariantMmx>(frame, width, height, masks);
}
void SoftOverlayScreenVariantSse2(unsigned char* frame, int width, int height, unsigned char** masks) {
  SoftOverlayScreen<kVariantSse2>(frame, width, height, masks);
}

}  // namespace lumoconv2
