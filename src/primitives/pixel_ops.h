// Per-pixel helpers shared by the effect kernels (RGB32: bytes B, G, R, A).
#ifndef LUMOCONV2_PRIMITIVES_PIXEL_OPS_H
#define LUMOCONV2_PRIMITIVES_PIXEL_OPS_H

#include <cstdint>

#include "common/isa_namespace.h"

namespace lumoconv2 {

// Byte offsets inside an RGB32 pixel.
constexpr int kBlue = 0, kGreen = 1, kRed = 2, kAlpha = 3;

LUMOCONV2_ISA_BEGIN
// Grey level (76 R + 150 G + 29 B) >> 8, in 0..254.
inline int GreyLevel(int red, int green, int blue) { return (76 * red + 150 * green + 29 * blue) >> 8; }
inline int GreyLevelOf(const uint8_t* pixel) { return GreyLevel(pixel[kRed], pixel[kGreen], pixel[kBlue]); }

// v clamped to 0..255.
inline uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Byte products: (a * b) >> 8 truncates (255 * 255 -> 254); a * b / 255 is exact at the ends.
inline int MulShr8(int a, int b) { return (a * b) >> 8; }
inline int MulDiv255(int a, int b) { return a * b / 255; }

// Multiply and screen blends of two bytes in the truncating >> 8 form.
inline int Multiply8(int a, int b) { return (a * b) >> 8; }
inline int Screen8(int a, int b) { return 255 - (((255 - a) * (255 - b)) >> 8); }
LUMOCONV2_ISA_END

}  // namespace lumoconv2

#endif
