/*
 * Maps a filter type number to the data needed to run it: mask count, kernels per variant level,
 * optional hooks and warp slot. CDFSFilter::Initial finds the row, checks that it is available
 * and, for a type without a warp, stores the kernel of the chosen level; DoFilter looks the row up
 * again to learn whether the frame may be split among threads. A row's position is its type
 * number, so rows must stay in enumerator order. The two sketch rows end in an explicit false,
 * which keeps their frames whole.
 */
#include "engine/filter_catalogue.h"

#include "engine/curve_looks.h"
#include "engine/curve_multiply.h"
#include "engine/hue_colorize.h"
#include "engine/layered_filters.h"
#include "engine/sketch.h"
#include "engine/tone_ramp.h"

namespace lumoconv2 {

// These empty functions let CDFSFilter call its stored kernel and preprocessor pointers without a
// null test. They touch no argument, so a null mask array does no harm here.
void NoOpKernel(unsigned char*, int, int, unsigned char**) {}
void NoOpMaskPrepare(int, int, unsigned char**) {}

namespace {

// Indexed by DFS::FilterType. Rows are kept apart by blank lines so that
// adding one type does not touch the lines of its neighbours.
const FilterCatalogueRow kCatalogue[kFilterTypeCount] = {
    // 0 FT_None
    {"FT_None", kAnyMaskCount, {NoOpKernel, nullptr, nullptr, nullptr}, nullptr, nullptr, WarpSlot::kNone},

    // 1 FT_CurveMultiply
    {"FT_CurveMultiply", 1, {CurveMultiplyVariantPlain, CurveMultiplyVariantMmx, nullptr, CurveMultiplyVariantSse2},
     nullptr, nullptr, WarpSlot::kNone},

    // 2 FT_CurveOverlay
    {"FT_CurveOverlay", 3, {CurveOverlayVariantPlain, CurveOverlayVariantMmx, nullptr, CurveOverlayVariantSse2},
     nullptr, nullptr, WarpSlot::kNone},

    // 3 FT_ColorSketch
    {"FT_ColorSketch", 2, {ColorSketchVariantPlain, nullptr, ColorSketchVariantSse, ColorSketchVariantSse2},
     nullptr, nullptr, WarpSlot::kNone, false},

    // 4 FT_TintScreen
    {"FT_TintScreen", 2, {TintScreenVariantPlain, TintScreenVariantMmx, nullptr, TintScreenVariantSse2},
     nullptr, nullptr, WarpSlot::kNone},

    // 5 FT_FadeScreen
    {"FT_FadeScreen", 3, {FadeScreenVariantPlain, FadeScreenVariantMmx, nullptr, FadeScreenVariantSse2},
     nullptr, nullptr, WarpSlot::kNone},

    // 6 FT_GraySketch
    {"FT_GraySketch", 2, {GraySketchVariantPlain, nullptr, GraySketchVariantSse, GraySketchVariantSse2},
     nullptr, nullptr, WarpSlot::kNone, false},

    // 7 FT_ScreenCurve
    {"FT_ScreenCurve", 1, {ScreenCurveVariantPlain, ScreenCurveVariantMmx, nullptr, ScreenCurveVariantSse2},
     nullptr, nullptr, WarpSlot::kNone},

    // 8 FT_CurveDarken
    {"FT_CurveDarken", 2,
     {CurveDarkenVariantPlain, CurveDarkenVariantMmx, CurveDarkenVariantSse, CurveDarkenVariantSse2},
     nullptr, nullptr, WarpSlot::kNone},

    // 9 FT_BurnScreen
    {"FT_BurnScreen", 2, {BurnScreenVariantPlain, nullptr, BurnScreenVariantSse, BurnScreenVariantSse2},
     nullptr, nullptr, WarpSlot::kNone},

    // 10 FT_HueColorize
    {"FT_HueColorize", 3, {HueColorizeVariantPlain, HueColorizeVariantMmx, nullptr, HueColorizeVariantSse2},
     nullptr, MaskToHueSat, WarpSlot::kNone},

    // 11 FT_ToneRamp
    {"FT_ToneRamp", 1, {ToneRampVariantPlain, ToneRampVariantMmx, nullptr, ToneRampVariantSse2},
     nullptr, nullptr, WarpSlot::kNone},

    // 12 FT_CurveScreen
    {"FT_CurveScreen", 1, {CurveScreenVariantPlain, CurveScreenVariantMmx, nullptr, CurveScreenVariantSse2},
     SetUpCurveScreen, nullptr, WarpSlot::kNone},

    // 13 FT_TintSoftLight
    {"FT_TintSoftLight", 1, {TintSoftLightVariantPlain, TintSoftLightVariantMmx, nullptr, TintSoftLightVariantSse2},
     SetUpTintSoftLight, nullptr, WarpSlot::kNone},

    // 14 FT_TintSoftDarken
    {"FT_TintSoftDarken", 2, {TintSoftDarkenVariantPlain, TintSoftDarkenVariantMmx, nullptr, TintSoftDarkenVariantSse2},
     SetUpTintSoftDarken, nullptr, WarpSlot::kNone},

    // 15 FT_SoftOverlayScreen
    {"FT_SoftOverlayScreen", 1,
     {SoftOverlayScreenVariantPlain, SoftOverlayScreenVariantMmx, nullptr, SoftOverlayScreenVariantSse2},
     SetUpSoftOverlayScreen, nullptr, WarpSlot::kNone},

    // 16 FT_FishEye
    {"FT_FishEye", 0, {nullptr, nullptr, nullptr, nullptr}, nullptr, nullptr, WarpSlot::kFishEye},

    // 17 FT_Pinch
    {"FT_Pinch", 0, {nullptr, nullptr, nullptr, nullptr}, nullptr, nullptr, WarpSlot::kPinch},

    // 18 FT_Drag
    {"FT_Drag", 0, {nullptr, nullptr, nullptr, nullptr}, nullptr, nullptr, WarpSlot::kDrag},
};

}  // namespace

// One unsigned comparison covers both bounds: 18 gives the last row, while 19 and -1 (which
// becomes 4294967295) give null. The row is a static constant, so callers may keep the pointer and
// must not free it.
const FilterCatalogueRow* FindFilterType(int32_t type) {
  const uint32_t t = static_cast<uint32_t>(type);  // negative values are above 18 too
  return t < kFilterTypeCount ? &kCatalogue[t] : nullptr;
}

// A warp row passes although all its kernels are null, so a true result alone does not mean there
// is a kernel to call; Initial reads the kernels only when the slot is kNone.
bool IsAvailable(const FilterCatalogueRow& row) {
  return row.warp != WarpSlot::kNone || row.kernels[kVariantPlain] != nullptr;
}

// The result indexes row.kernels. With MMX and SSE flags set, FT_CurveDarken gets its SSE kernel,
// but FT_CurveMultiply has no SSE entry and stays at MMX.
VariantLevel ChooseVariant(const FilterCatalogueRow& row, CpuFeatureFlags flags) {
  VariantLevel level = kVariantPlain;
  // The tests are independent and run from lowest to highest level, so a later match replaces an
  // earlier one; reordering them would change which kernel is picked.
  if ((flags & CPU_MMX) && row.kernels[kVariantMmx]) level = kVariantMmx;
  if ((flags & CPU_SSE) && row.kernels[kVariantSse]) level = kVariantSse;
  if ((flags & CPU_SSE2) && row.kernels[kVariantSse2]) level = kVariantSse2;
  return level;
}

}  // namespace lumoconv2
