// The public view of implementations, kernel families and filter types.
#include "lumoconv2/introspection.h"

#include <cstring>

#include "common/cpu.h"
#include "common/impl_table.h"
#include "background/overlay_blend.h"
#include "convert/frame_convert_packed_rows.h"
#include "convert/frame_convert_planes.h"
#include "convert/frame_convert_rgb_shuffle.h"
#include "convert/frame_convert_rgb_to_yuv.h"
#include "convert/frame_convert_yuv_to_rgb.h"
#include "convert/frame_convert_yuv_to_yuv.h"
#include "convert/packed422.h"
#include "convert/rgb_to_rgb32.h"
#include "convert/rgb_to_yv12.h"
#include "convert/yv12_to_rgb.h"
#include "denoise/denoise_kernels.h"
#include "denoise/strength_kernels.h"
#include "engine/box_blur.h"
#include "engine/curve_looks.h"
#include "engine/curve_multiply.h"
#include "engine/filter_catalogue.h"
#include "engine/hue_colorize.h"
#include "engine/layered_filters_impl.h"
#include "engine/sketch.h"
#include "engine/tone_ramp.h"
#include "primitives/blend_impl.h"
#include "scale/new_scale_passes.h"
#include "scale/plane_resize.h"
#include "warp/warp_gather.h"

namespace lumoconv2 {

namespace {

// Answers queries about three tables: the implementations compiled for this platform, the kernel
// families and the filter catalogue. LimitImplementations is the one call here that changes state,
// by setting the implementation mask. The status queries read the detected and active masks at
// every call and keep no copy, and a family row holds a choosing function instead of a result.
// Lookups that find nothing return a struct with a null name, so callers test the name before
// using the rest.
struct ImplementationRow {
  const char* name;
  uint32_t bit;  // 0: the scalar model
};

// Narrowest first; LimitImplementations allows a prefix of this list.
const ImplementationRow kImplementations[] = {
    {"scalar", 0},
#if LUMOCONV2_ARCH_X86
    {"sse2", kImplSse2},
    {"ssse3", kImplSsse3},
    {"avx2", kImplAvx2},
    {"avxvnni", kImplAvxVnni},
    {"avx512", kImplAvx512},
#endif
#if LUMOCONV2_ARCH_ARM64
    {"neon", kImplNeon},
#endif
};
// Taken from the array, so it follows the platform blocks: 6 rows on x86, 2 on ARM64 and 1 where
// neither applies.
constexpr int kImplementationCount = static_cast<int>(sizeof(kImplementations) / sizeof(kImplementations[0]));

// The table is a template argument, so each table gets its own function with the same plain
// signature. That lets tables of different function types sit side by side in kFamilies, which
// could not hold them directly. A table used here must have static storage, as the language
// requires for a reference argument.
template <const auto& table>
Isa ChooseFrom(uint32_t active) {
  return ChooseIsa(table, active);
}

// The choice is stored as a function of the active mask, so a row stays correct when that mask
// changes after start-up.
struct FamilyRow {
  const char* family;
  Isa (*choose)(uint32_t active);
};

// One row per kernel family that has vector implementations.
const FamilyRow kFamilies[] = {
    {"RGB to YV12", ChooseFrom<kRgbToYv12RowImpls>},
    {"YV12 to RGB32", ChooseFrom<yuv::kToRgb32>},
    {"YV12 to RGB24", ChooseFrom<yuv::kToRgb24>},
    {"YV12 to ABGR", ChooseFrom<yuv::kToAbgr>},
    {"YV12 to ARGB", ChooseFrom<yuv::kToArgb>},
    {"YV12 to RGBA", ChooseFrom<yuv::kToRgba>},
    {"YV12 to RGB555", ChooseFrom<yuv::kToRgb555>},
    {"YV12 to RGB565", ChooseFrom<yuv::kToRgb565>},
    {"YUY2 to YV12", ChooseFrom<yuv::kYuy2ToYv12>},
    {"UYVY to YV12", ChooseFrom<yuv::kUyvyToYv12>},
    {"YV12 to YUY2", ChooseFrom<yuv::kYv12ToYuy2>},
    {"YV12 to UYVY", ChooseFrom<yuv::kYv12ToUyvy>},
    {"RGB555 to RGB32", ChooseFrom<kRgb555ToRgb32Impls>},
    {"RGB565 to RGB32", ChooseFrom<kRgb565ToRgb32Impls>},
    {"RGB24 to RGB32", ChooseFrom<kRgb24ToRgb32Impls>},
    {"frame YUV to RGB", ChooseFrom<frame::kYuvToRgbRowSets>},
    {"frame RGB to YUV", ChooseFrom<frame::kRgbToYuvRowSets>},
    {"frame RGB layouts", ChooseFrom<frame::kShuffleRows>},
    {"frame YUV to YUV", ChooseFrom<frame::kYuvMapRowSets>},
    {"frame chroma resampling", ChooseFrom<frame::kResampleChromaRows>},
    {"frame packed to 4:2:0", ChooseFrom<frame::kPackedPairRowSets>},
    {"frame chroma pairs", ChooseFrom<frame::kChromaPairRowSets>},
    {"blend mask operations", ChooseFrom<blend::kMaskOpRunImpls>},
    {"blend colour operations", ChooseFrom<blend::kColourOpRunImpls>},
    {"box blur", ChooseFrom<kBoxBlurPlaneImpls>},
    {"curve multiply", ChooseFrom<kCurveOnlyRunImpls>},
    {"curve overlay", ChooseFrom<kCurveOverlayRunImpls>},
    {"tint screen", ChooseFrom<kTintScreenRunImpls>},
    {"fade screen", ChooseFrom<kFadeScreenRunImpls>},
    {"screen curve", ChooseFrom<kScreenCurveRunImpls>},
    {"curve darken", ChooseFrom<kCurveDarkenRunImpls>},
    {"burn screen", ChooseFrom<kBurnScreenRunImpls>},
    {"sketch negative", ChooseFrom<kSketchNegativeImpls>},
    {"colour sketch finish", ChooseFrom<kColorSketchFinishImpls>},
    {"grey sketch finish", ChooseFrom<kGraySketchFinishImpls>},
    {"hue colorize", ChooseFrom<kHueColorizePlainRunImpls>},
    {"hue colorize opaque", ChooseFrom<kHueColorizeOpaqueRunImpls>},
    {"overlay screen", ChooseFrom<kOverlayScreenRunImpls>},
    {"tone ramp", ChooseFrom<kToneRampRunImpls>},
    {"curve screen", ChooseFrom<kCurveScreenGroupsImpls>},
    {"tint soft light", ChooseFrom<kTintSoftLightGroupsImpls>},
    {"tint soft darken", ChooseFrom<kTintSoftDarkenGroupsImpls>},
    {"soft overlay screen", ChooseFrom<kSoftOverlayScreenGroupsImpls>},
    {"overlay blend", ChooseFrom<kBlendOverlayRowImpls>},
    {"scaler, 1 byte per pixel", ChooseFrom<kScaleLines1Impls>},
    {"scaler, 3 bytes per pixel", ChooseFrom<kScaleLines3Impls>},
    {"scaler, 4 bytes per pixel", ChooseFrom<kScaleLines4Impls>},
    {"plane resize", ChooseFrom<kPlaneRowImpls>},
    {"warp gather", ChooseFrom<kWarpGatherImpls>},
    {"warp window gather", ChooseFrom<kWarpGatherWindowsImpls>},
    {"denoiser blocks", ChooseFrom<kDenoiseBlockImpls>},
    {"denoiser spatial filter", ChooseFrom<kSpaceFilterFrameImpls>},
    {"denoiser strength mode", ChooseFrom<kStrengthKernelImpls>},
};
constexpr int kFamilyCount = static_cast<int>(sizeof(kFamilies) / sizeof(kFamilies[0]));

}  // namespace

int ImplementationCount() { return kImplementationCount; }

ImplementationStatus ImplementationAt(int index) {
  // Covers negative indexes too; the null name marks the end for a caller that counts upward.
  if (index < 0 || index >= kImplementationCount) return {nullptr, false, false};
  const ImplementationRow& row = kImplementations[index];
  // The scalar row has no bit, and ANDing with 0 would report it as neither detected nor active,
  // so it is answered before the masks are tested.
  if (row.bit == 0) return {row.name, true, true};
  // The two flags come from different masks: the first from detection, the second from what is
  // active now.
  return {row.name, (DetectImplementations() & row.bit) != 0, (ActiveImplementations() & row.bit) != 0};
}

// Allows the named implementation and every narrower one. The match is exact and case-sensitive,
// and a name whose row is not compiled for this platform, such as "neon" on x86, counts as
// unknown.
bool LimitImplementations(const char* name) {
  if (!name) return false;
  // "all" is not a row of the table, so it has to be caught before the walk.
  if (std::strcmp(name, "all") == 0) {
    SetImplementationMask(kImplAll);
    return true;
  }
  // Starting from 0 makes "scalar" set an empty mask, which leaves no vector bit allowed.
  uint32_t mask = 0;
  for (const ImplementationRow& row : kImplementations) {
    // The bit is added before the name is compared, so the named row is part of its own limit. On
    // x86, "ssse3" gives kImplSse2 | kImplSsse3. Reordering the table would change what each name
    // allows.
    mask |= row.bit;
    if (std::strcmp(name, row.name) == 0) {
      SetImplementationMask(mask);
      return true;
    }
  }
  // An unknown name ends here with the mask still as it was, because it is set only on a match.
  return false;
}

int KernelFamilyCount() { return kFamilyCount; }

// Runs the row's choosing function on the active mask at each call, so the name returned belongs
// to this moment and should not be kept across a change of limit.
FamilyImplementation KernelFamilyAt(int index) {
  if (index < 0 || index >= kFamilyCount) return {nullptr, nullptr};
  return {kFamilies[index].family, IsaName(kFamilies[index].choose(ActiveImplementations()))};
}

int FilterTypeCount() { return kFilterTypeCount; }

// The argument is a type value that FindFilterType looks up, not a position below
// FilterTypeCount(); a type it does not find gives a null name and a mask count of 0.
FilterTypeInfo FilterTypeAt(int32_t type) {
  const FilterCatalogueRow* row = FindFilterType(type);
  if (!row) return {nullptr, 0, false};
  return {row->name, row->maskCount, IsAvailable(*row)};
}

}  // namespace lumoconv2
