// Advanced SIMD curve-only run: 16 pixels per step as byte planes, each colour
// plane through its 256-entry curve by table look-ups; alpha kept.
#include "common/cpu.h"
#include "engine/curve_multiply.h"

#if LUMOCONV2_ARCH_ARM64
#include <arm_neon.h>

#include "engine/table_lookup_neon.h"

namespace lumoconv2 {

void CurveOnlyRun_neon(uint8_t* pixels, std::size_t count) {
  const ByteTable256 blue(kCurveMultiplyBlue), green(kCurveMultiplyGreen), red(kCurveMultiplyRed);
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    uint8_t* p = pixels + i * 4;
    uint8x16x4_t px = vld4q_u8(p);
    px.val[kBlue] = Lookup256(blue, px.val[kBlue]);
    px.val[kGreen] = Lookup256(green, px.val[kGreen]);
    px.val[kRed] = Lookup256(red, px.val[kRed]);
    vst4q_u8(p, px);
  }
  for (; i < count; ++i) CurveOnlyPixel(pixels + i * 4);
}

}  // namespace lumoconv2
#endif
