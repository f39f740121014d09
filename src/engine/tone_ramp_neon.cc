// Advanced SIMD tone ramp: 16 pixels per step as byte planes; the mixes in
// 16-bit lanes (every term below 2^15), then the pre-curves, the intensity and
// the ramp colours by 256-entry table look-ups.
#include "common/cpu.h"
#include "engine/tone_ramp.h"

#if LUMOCONV2_ARCH_ARM64
#include <arm_neon.h>

#include "engine/table_lookup_neon.h"

namespace lumoconv2 {

namespace {

// (80 * ((m * c) >> 8) + 48 * c) >> 7 per byte.
inline uint8x8_t Mix8(uint8x8_t c, uint8x8_t m) {
  const uint8x8_t scaled = vshrn_n_u16(vmull_u8(c, m), 8);
  return vshrn_n_u16(vmlal_u8(vmull_u8(scaled, vdup_n_u8(80)), c, vdup_n_u8(48)), 7);
}
inline uint8x16_t Mix(uint8x16_t c, uint8x16_t m) {
  return vcombine_u8(Mix8(vget_low_u8(c), vget_low_u8(m)), Mix8(vget_high_u8(c), vget_high_u8(m)));
}

// (25 b + 103 r) >> 7 per byte.
inline uint8x16_t Intensity(uint8x16_t b, uint8x16_t r) {
  const uint8x8_t wb = vdup_n_u8(25), wr = vdup_n_u8(103);
  const uint16x8_t lo = vmlal_u8(vmull_u8(vget_low_u8(b), wb), vget_low_u8(r), wr);
  const uint16x8_t hi = vmlal_high_u8(vmull_high_u8(b, vdupq_n_u8(25)), r, vdupq_n_u8(103));
  return vshrn_high_n_u16(vshrn_n_u16(lo, 7), hi, 7);
}

}  // namespace

void ToneRampRun_neon(uint8_t* frame, const uint8_t* mask, std::size_t count, bool opaque) {
  const ByteTable256 bluePre(kToneRampBluePre), redPre(kToneRampRedPre);
  const ByteTable256 blue(kToneRampBlue), green(kToneRampGreen), red(kToneRampRed);
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    uint8_t* p = frame + i * 4;
    uint8x16x4_t px = vld4q_u8(p);
    const uint8x16x4_t mk = vld4q_u8(mask + i * 4);
    const uint8x16_t y = Intensity(Lookup256(bluePre, Mix(px.val[0], mk.val[0])),
                                   Lookup256(redPre, Mix(px.val[2], mk.val[2])));
    px.val[0] = Lookup256(blue, y);
    px.val[1] = Lookup256(green, y);
    px.val[2] = Lookup256(red, y);
    if (opaque) px.val[3] = vdupq_n_u8(255);
    vst4q_u8(p, px);
  }
  ToneRampRun_c(frame + i * 4, mask + i * 4, count - i, opaque);
}

}  // namespace lumoconv2
#endif
