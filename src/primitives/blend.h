// Blend primitives of the layered filter types: frame combined in place with a
// mask (same size and layout) or a constant colour, at an opacity.
//
// Each operation exists in the variants the filter kernels call:
//  - plain: floating point or a divisor of 255 on bytes 0..2, byte 3 kept;
//  - MMX / SSE2: 8.8 fixed point on all four bytes, in groups of 2 / 4 pixels;
//    the last (pixel count mod group) pixels of the frame keep their values.
// Frames are one run of width * height RGB32 pixels; a non-positive width or
// height changes nothing.
#ifndef LUMOCONV2_PRIMITIVES_BLEND_H
#define LUMOCONV2_PRIMITIVES_BLEND_H

#include <cstddef>
#include <cstdint>

#include "common/frame_size.h"
#include "common/isa_namespace.h"
#include "common/variant_level.h"

namespace lumoconv2 {

// Which fixed-point exclusion a SIMD level uses (A: clamped sum, weight
// truncated; B: unclamped sum, weight rounded). The plain variant ignores it.
enum class ExclusionFamily { kA, kB };

LUMOCONV2_ISA_BEGIN
// Pixels a level processes out of `pixels`: all (plain) or whole groups (the
// primitives have plain, MMX and SSE2 levels).
inline std::size_t GroupedPixels(VariantLevel level, std::size_t pixels) {
  switch (level) {
    case kVariantMmx:
      return pixels & ~std::size_t{1};
    case kVariantSse2:
      return pixels & ~std::size_t{3};
    default:
      return pixels;
  }
}
LUMOCONV2_ISA_END

// 256 bytes: entry i = trunc(float(sqrt(double(float(i) / 255))) * 256) for
// i < 255, entry 255 = 255. Filled once per process, never rewritten.
const uint8_t* SqrtTable();

void ScreenBlend(VariantLevel level, uint8_t* frame, const uint8_t* mask, int width, int height, double opacity);
void OverlayBlend(VariantLevel level, uint8_t* frame, const uint8_t* mask, int width, int height, double opacity);
// Floating-point soft light; plain only.
void SoftLightBlend(uint8_t* frame, const uint8_t* mask, int width, int height, double opacity);
// Integer soft light through SqrtTable, bytes 0..2, every pixel; one routine for all levels.
void SoftLightBlendFixed(uint8_t* frame, const uint8_t* mask, int width, int height, double opacity);
// colour: bytes 0, 1, 2 are B, G, R. The SIMD levels keep the frame's byte 3.
void LightenColor(VariantLevel level, uint8_t* frame, int width, int height, uint32_t colour, double opacity);
void ExclusionColor(VariantLevel level, ExclusionFamily family, uint8_t* frame, int width, int height,
                    uint32_t colour, double opacity);
// Blends toward black by the mask (the filters' second mask); no opacity.
void DarkenByMask(VariantLevel level, uint8_t* frame, const uint8_t* mask, int width, int height);

}  // namespace lumoconv2

#endif
