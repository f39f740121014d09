// Overlay rows, Advanced SIMD: 16 pixels per step, split into byte planes by a
// structured load. (f * (256 - a)) >> 8 is computed as ((f << 8) - f * a) >> 8
// in 16 bits (never negative, never above 65280); alpha 255 needs no case of
// its own, since it leaves exactly m. Alpha 0 keeps the frame byte.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_ARM64
#include <arm_neon.h>

#include "background/overlay_blend.h"

namespace lumoconv2 {
namespace {

inline uint8x16_t BlendPlane(uint8x16_t f, uint8x16_t m, uint8x16_t a, uint8x16_t keep) {
  const uint16x8_t lo = vsubq_u16(vshll_n_u8(vget_low_u8(f), 8), vmull_u8(vget_low_u8(f), vget_low_u8(a)));
  const uint16x8_t hi = vsubq_u16(vshll_high_n_u8(f, 8), vmull_high_u8(f, a));
  const uint8x16_t r = vaddq_u8(vshrn_high_n_u16(vshrn_n_u16(lo, 8), hi, 8), m);
  return vbslq_u8(keep, f, r);
}

}  // namespace

// A step whose alpha bytes are all 0 leaves the frame untouched; one whose
// alpha bytes are all 255 is a copy; the rest per pixel.
void BlendOverlayRow_neon(uint8_t* frame, const uint8_t* overlay, int width) {
  int x = 0;
  for (; x + 16 <= width; x += 16, frame += 64, overlay += 64) {
    const uint8x16x4_t m = vld4q_u8(overlay);
    const uint8x16_t a = m.val[3];
    if (vmaxvq_u8(a) == 0) continue;
    if (vminvq_u8(a) == 255) {
      vst1q_u8_x4(frame, vld1q_u8_x4(overlay));
      continue;
    }
    uint8x16x4_t f = vld4q_u8(frame);
    const uint8x16_t keep = vceqzq_u8(a);
    for (int c = 0; c < 4; ++c) f.val[c] = BlendPlane(f.val[c], m.val[c], a, keep);
    vst4q_u8(frame, f);
  }
  for (; x < width; ++x, frame += 4, overlay += 4) BlendOverlayPixel(frame, overlay);
}

}  // namespace lumoconv2

#endif
