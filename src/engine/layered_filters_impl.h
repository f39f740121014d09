// Fused SSE2 implementations of the kernels of types 12 to 15 over whole
// 4-pixel groups, the steps merged into few lookups. MMX and SSE2 kernels give
// the same bytes on grouped pixels (their primitives differ only in remainders
// and in weights these types do not use), so one implementation serves both;
// the plain kernels have their own tables.
#ifndef LUMOCONV2_ENGINE_LAYERED_FILTERS_IMPL_H
#define LUMOCONV2_ENGINE_LAYERED_FILTERS_IMPL_H

#include <cstddef>
#include <cstdint>

namespace lumoconv2 {

// `pixels` is a multiple of 4; masks are read at the frame's offsets. `plain`
// selects the plain kernel's steps, otherwise those of the SIMD kernels.
void CurveScreenGroups_sse2(bool plain, uint8_t* frame, const uint8_t* mask, std::size_t pixels);
void TintSoftLightGroups_sse2(bool plain, uint8_t* frame, const uint8_t* mask, std::size_t pixels);
void TintSoftDarkenGroups_sse2(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                               std::size_t pixels);
void SoftOverlayScreenGroups_sse2(bool plain, uint8_t* frame, const uint8_t* mask, std::size_t pixels);

// Builds the merged lookups of a type (12 to 15) if not yet built.
void PrepareLayeredGroups(int type);

}  // namespace lumoconv2

#endif
