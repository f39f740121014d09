// Advanced SIMD passes of the sketch looks: 16 pixels per step as byte planes.
// The finishes build their pair-table indexes with vectors and look them up
// byte by byte; 256-entry curves go through table look-ups; the mixes run in
// 16-bit lanes (every product and sum stays below 2^16).
#include "common/cpu.h"
#include "engine/sketch.h"

#if LUMOCONV2_ARCH_ARM64
#include <arm_neon.h>

#include "engine/table_lookup_neon.h"

namespace lumoconv2 {

namespace {

// (29 B + 150 G + 76 R) >> 8 of 16 pixels (the sum is at most 255 * 255).
inline uint8x16_t Grey16(const uint8x16x4_t& px) {
  auto half = [](uint8x8_t b, uint8x8_t g, uint8x8_t r) {
    return vshrn_n_u16(vmlal_u8(vmlal_u8(vmull_u8(b, vdup_n_u8(29)), g, vdup_n_u8(150)), r, vdup_n_u8(76)), 8);
  };
  return vcombine_u8(half(vget_low_u8(px.val[0]), vget_low_u8(px.val[1]), vget_low_u8(px.val[2])),
                     half(vget_high_u8(px.val[0]), vget_high_u8(px.val[1]), vget_high_u8(px.val[2])));
}

// The grey finish's mixes of 8 pixels: v the dodge-curve byte, a and m the
// blue bytes of the two masks.
inline uint8x8_t GrayMix8(uint8x8_t v8, uint8x8_t a8, uint8x8_t m8) {
  const uint16x8_t k255 = vdupq_n_u16(255);
  const uint16x8_t v = vmovl_u8(v8);
  const uint16x8_t av = vshrq_n_u16(vmull_u8(a8, v8), 8);
  const uint16x8_t t = vshrq_n_u16(vmlaq_u16(vmulq_u16(av, vdupq_n_u16(50)), v, vdupq_n_u16(78)), 7);
  const uint16x8_t s = vsubq_u16(k255, vshrq_n_u16(vmulq_u16(vsubq_u16(k255, vmovl_u8(m8)), vsubq_u16(k255, t)), 8));
  const uint16x8_t r = vshrq_n_u16(vmlaq_u16(vmulq_u16(s, vdupq_n_u16(80)), t, vdupq_n_u16(48)), 7);
  return vqmovn_u16(r);
}

// ((x * wa + y * wb) >> 7) * a >> 8 of 16 bytes: the colour finish's first
// mix (at most 255, so the clamp never bites) and its mask-0 scaling.
inline uint8x16_t ColourMix16(uint8x16_t o, uint8x16_t v, uint8x16_t a) {
  auto half = [](uint8x8_t o8, uint8x8_t v8, uint8x8_t a8) {
    const uint8x8_t mixed = vqshrn_n_u16(vmlal_u8(vmull_u8(o8, vdup_n_u8(113)), v8, vdup_n_u8(15)), 7);
    return vshrn_n_u16(vmull_u8(mixed, a8), 8);
  };
  return vcombine_u8(half(vget_low_u8(o), vget_low_u8(v), vget_low_u8(a)),
                     half(vget_high_u8(o), vget_high_u8(v), vget_high_u8(a)));
}

// ((255 - m) * v + m * m) >> 8 of 16 bytes (the sum is at most 65025).
inline uint8x16_t TextureMix16(uint8x16_t v, uint8x16_t m) {
  auto half = [](uint8x8_t v8, uint8x8_t m8) {
    return vshrn_n_u16(vmlal_u8(vmull_u8(vmvn_u8(m8), v8), m8, m8), 8);
  };
  return vcombine_u8(half(vget_low_u8(v), vget_low_u8(m)), half(vget_high_u8(v), vget_high_u8(m)));
}

}  // namespace

void SketchNegative_neon(const uint8_t* frame, uint8_t* plane, std::size_t count) {
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) vst1q_u8(plane + i, vmvnq_u8(Grey16(vld4q_u8(frame + i * 4))));
  SketchNegative_c(frame + i * 4, plane + i, count - i);
}

void GraySketchFinish_neon(uint8_t* frame, const uint8_t* plane, const uint8_t* mask0, const uint8_t* mask1,
                           std::size_t count, bool opaque) {
  const uint8_t* dodgeCurve = GraySketchDodgeCurve();
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    uint8_t* p = frame + i * 4;
    uint8x16x4_t px = vld4q_u8(p);
    uint8_t grey[16], looked[16];
    vst1q_u8(grey, Grey16(px));
    for (int j = 0; j < 16; ++j) looked[j] = dodgeCurve[plane[i + j] * 256 + grey[j]];
    const uint8x16_t v = vld1q_u8(looked);
    const uint8x16_t a = vld4q_u8(mask0 + i * 4).val[0], m = vld4q_u8(mask1 + i * 4).val[0];
    const uint8x16_t r = vcombine_u8(GrayMix8(vget_low_u8(v), vget_low_u8(a), vget_low_u8(m)),
                                     GrayMix8(vget_high_u8(v), vget_high_u8(a), vget_high_u8(m)));
    px.val[0] = px.val[1] = px.val[2] = r;
    if (opaque) px.val[3] = vdupq_n_u8(255);
    vst4q_u8(p, px);
  }
  GraySketchFinish_c(frame + i * 4, plane + i, mask0 + i * 4, mask1 + i * 4, count - i, opaque);
}

void ColorSketchFinish_neon(uint8_t* frame, const uint8_t* plane, const uint8_t* mask0, const uint8_t* mask1,
                            std::size_t count, bool opaque) {
  const uint8_t* dodgeFirst = ColorSketchDodgeFirstCurve();
  const ByteTable256 first(kColorSketchFirstCurve);
  const ByteTable256 second[3] = {ByteTable256(kColorSketchSecondBlue), ByteTable256(kColorSketchSecondGreen),
                                  ByteTable256(kColorSketchSecondRed)};
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    uint8_t* p = frame + i * 4;
    uint8x16x4_t px = vld4q_u8(p);
    const uint8x16x4_t a = vld4q_u8(mask0 + i * 4), m = vld4q_u8(mask1 + i * 4);
    // First curve: blue through the dodge pair table, green and red from the grey level.
    uint8_t blue[16], dodged[16];
    vst1q_u8(blue, px.val[0]);
    for (int j = 0; j < 16; ++j) dodged[j] = dodgeFirst[plane[i + j] * 256 + blue[j]];
    const uint8x16_t fromGrey = Lookup256(first, Grey16(px));
    const uint8x16_t curved[3] = {vld1q_u8(dodged), fromGrey, fromGrey};
    for (int k = 0; k < 3; ++k)
      px.val[k] = TextureMix16(Lookup256(second[k], ColourMix16(px.val[k], curved[k], a.val[k])), m.val[k]);
    if (opaque) px.val[3] = vdupq_n_u8(255);
    vst4q_u8(p, px);
  }
  ColorSketchFinish_c(frame + i * 4, plane + i, mask0 + i * 4, mask1 + i * 4, count - i, opaque);
}

}  // namespace lumoconv2
#endif
