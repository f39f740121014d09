// The filter catalogue: one row per DFS::FilterType, read by CDFSFilter::Initial.
//
// A type's kernels live in src/engine/<family>.{h,cc} (vector implementations
// in <family>_sse2.cc / <family>_avx2.cc); filter_catalogue.cc includes
// <family>.h and holds the type's row in kCatalogue: {name, mask count, {plain, MMX,
// SSE, SSE2 kernel; nullptr where the type has no such variant}, extra set-up
// or nullptr, mask preprocessor or nullptr, warp slot}. A row without a plain
// kernel (and without a warp) is refused by Initial.
#ifndef LUMOCONV2_ENGINE_FILTER_CATALOGUE_H
#define LUMOCONV2_ENGINE_FILTER_CATALOGUE_H

#include <cstdint>

#include "common/variant_level.h"
#include "lumoconv2/types.h"

namespace lumoconv2 {


// Which warp member of the engine runs a type.
enum class WarpSlot : int { kNone, kFishEye, kPinch, kDrag };

constexpr int kAnyMaskCount = -1;  // FT_None: any number, none kept

struct FilterCatalogueRow {
  const char* name;                      // the DFS::FilterType enumerator
  int maskCount;                         // exact number of masks Initial requires
  FilterKernel kernels[kVariantLevels];  // plain, MMX, SSE, SSE2
  void (*setup)();                       // extra set-up run by Initial
  MaskPrepareProc prepare;               // run on freshly loaded or fitted masks
  WarpSlot warp;
  // Each output pixel depends on its own frame and mask pixels alone (runs of
  // whole 2048-pixel blocks may then be filtered apart, on several threads).
  bool pixelwise = true;
};

// Pixels per block of a pixelwise kernel that may be filtered apart: a
// multiple of every vector group, so only the frame's last block has a remainder.
constexpr int64_t kPixelwiseBlock = 2048;

constexpr int kFilterTypeCount = 19;

// The row of `type`, or null above 18 (negative values included).
const FilterCatalogueRow* FindFilterType(int32_t type);
// True when the type can be selected today (it has a plain kernel or a warp).
bool IsAvailable(const FilterCatalogueRow& row);
// Plain; then MMX if CPU_MMX, SSE if CPU_SSE, SSE2 if CPU_SSE2, each only where
// the row has that variant (the last choice wins).
VariantLevel ChooseVariant(const FilterCatalogueRow& row, CpuFeatureFlags flags);

// The kernel and preprocessor of FT_None and of types without their own.
void NoOpKernel(unsigned char* frame, int width, int height, unsigned char** masks);
void NoOpMaskPrepare(int width, int height, unsigned char** masks);

}  // namespace lumoconv2

#endif
