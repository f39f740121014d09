// Fused vector implementations of the kernels of types 12 to 15 over whole
// 4-pixel groups, the steps merged into few lookups. MMX and SSE2 kernels give
// the same bytes on grouped pixels (their primitives differ only in remainders
// and in weights these types do not use), so one implementation serves both;
// the plain kernels have their own tables.
#ifndef LUMOCONV2_ENGINE_LAYERED_FILTERS_IMPL_H
#define LUMOCONV2_ENGINE_LAYERED_FILTERS_IMPL_H

#include <cstddef>
#include <cstdint>

#include "common/impl_table.h"

namespace lumoconv2 {

// Fused implementations of a type's steps: they run the leading pixels of the
// frame (whole groups of 4 for the vector ones; none for the scalar model,
// where the steps do everything) and return how many. Masks are read at the
// frame's offsets (mask2 only by type 14); `plain` selects the plain kernel's
// steps, otherwise those of the SIMD kernels.
using LayeredGroupsFn = std::size_t (*)(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                        std::size_t pixels);
std::size_t CurveScreenGroups_sse2(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                   std::size_t pixels);
std::size_t CurveScreenGroups_ssse3(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                    std::size_t pixels);
std::size_t CurveScreenGroups_avx2(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                   std::size_t pixels);
std::size_t CurveScreenGroups_avx512(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                     std::size_t pixels);
std::size_t TintSoftLightGroups_sse2(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                     std::size_t pixels);
std::size_t TintSoftLightGroups_ssse3(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                      std::size_t pixels);
std::size_t TintSoftLightGroups_avx2(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                     std::size_t pixels);
std::size_t TintSoftLightGroups_avx512(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                       std::size_t pixels);
std::size_t TintSoftDarkenGroups_sse2(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                      std::size_t pixels);
std::size_t TintSoftDarkenGroups_avx2(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                      std::size_t pixels);
std::size_t TintSoftDarkenGroups_avx512(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                        std::size_t pixels);
std::size_t SoftOverlayScreenGroups_sse2(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                         std::size_t pixels);
std::size_t SoftOverlayScreenGroups_avx512(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                           std::size_t pixels);
std::size_t CurveScreenGroups_neon(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                   std::size_t pixels);
std::size_t TintSoftLightGroups_neon(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                     std::size_t pixels);
std::size_t TintSoftDarkenGroups_neon(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                      std::size_t pixels);
std::size_t SoftOverlayScreenGroups_neon(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                         std::size_t pixels);
extern const ImplTable<LayeredGroupsFn> kCurveScreenGroupsImpls, kTintSoftLightGroupsImpls,
    kTintSoftDarkenGroupsImpls, kSoftOverlayScreenGroupsImpls;

// Builds the merged lookups of a type (12 to 15) if not yet built.
void PrepareLayeredGroups(int type);

}  // namespace lumoconv2

#endif
