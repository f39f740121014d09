// Per-byte blend operations of the curve-graded looks (besides Screen8 and
// GreyLevel of pixel_ops.h). All values 0..255, integer arithmetic, shifts
// truncate.
#ifndef LUMOCONV2_ENGINE_CURVE_OPS_H
#define LUMOCONV2_ENGINE_CURVE_OPS_H

#include <cstdint>

#include "common/isa_namespace.h"
#include "primitives/pixel_ops.h"

namespace lumoconv2 {

LUMOCONV2_ISA_BEGIN
// Overlay with a divisor of 128: multiply for v <= 128, screen above.
inline int Overlay128(int v, int m) {
  return v <= 128 ? (v * m) >> 7 : 255 - (((255 - v) * (255 - m)) >> 7);
}

// Weighted mean 78:50 of v and o, limited to 255.
inline int Soften(int v, int o) {
  const int s = (v * 78 + o * 50) >> 7;
  return s > 255 ? 255 : s;
}

// Colour burn through a reciprocal table r[m] = 65535 / m (r[0] unused).
inline int Burn(int x, int m, const uint16_t* reciprocal) {
  if (m == 0) return 0;
  const uint32_t t = (static_cast<uint32_t>(reciprocal[m]) * static_cast<uint32_t>(255 - x)) >> 8;
  return 255 - static_cast<int>(t > 255 ? 255 : t);
}
LUMOCONV2_ISA_END

}  // namespace lumoconv2

#endif
