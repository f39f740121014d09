// Packed RGB to RGB32, Advanced SIMD: 16 words or 16 RGB24 pixels per step,
// written with a four-plane structured store.
#include "common/cpu.h"
#include "convert/rgb_to_rgb32.h"

#if LUMOCONV2_ARCH_ARM64
#include <arm_neon.h>

namespace lumoconv2 {
namespace {

// B, G, R bytes of 8 words, each field widened by the shift alone.
template <int GreenBits>
inline uint8x8x3_t WordFields(uint16x8_t w) {
  const uint16x8_t m5 = vdupq_n_u16(0xF8);
  uint8x8x3_t c;
  c.val[0] = vmovn_u16(vandq_u16(vshlq_n_u16(w, 3), m5));
  if constexpr (GreenBits == 5) {
    c.val[1] = vmovn_u16(vandq_u16(vshrq_n_u16(w, 2), m5));
    c.val[2] = vmovn_u16(vandq_u16(vshrq_n_u16(w, 7), m5));
  } else {
    c.val[1] = vmovn_u16(vandq_u16(vshrq_n_u16(w, 3), vdupq_n_u16(0xFC)));
    c.val[2] = vmovn_u16(vandq_u16(vshrq_n_u16(w, 8), m5));
  }
  return c;
}

// 16 words -> 16 pixels B, G, R, 0.
template <int GreenBits>
int64_t WordsRun_neon(const uint8_t* src, uint8_t* dst, int64_t n) {
  const int64_t steps = n / 16;
  for (int64_t i = 0; i < steps; ++i) {
    const uint8_t* s = src + 32 * i;
    const uint8x8x3_t lo = WordFields<GreenBits>(vreinterpretq_u16_u8(vld1q_u8(s)));
    const uint8x8x3_t hi = WordFields<GreenBits>(vreinterpretq_u16_u8(vld1q_u8(s + 16)));
    uint8x16x4_t px;
    for (int c = 0; c < 3; ++c) px.val[c] = vcombine_u8(lo.val[c], hi.val[c]);
    px.val[3] = vdupq_n_u8(0);
    vst4q_u8(dst + 64 * i, px);
  }
  return steps * 16;
}

// 16 pixels B, G, R -> B, G, R, 255.
int64_t Rgb24Run_neon(const uint8_t* src, uint8_t* dst, int64_t n) {
  const int64_t steps = n / 16;
  for (int64_t i = 0; i < steps; ++i) {
    const uint8x16x3_t c = vld3q_u8(src + 48 * i);
    uint8x16x4_t px;
    px.val[0] = c.val[0];
    px.val[1] = c.val[1];
    px.val[2] = c.val[2];
    px.val[3] = vdupq_n_u8(255);
    vst4q_u8(dst + 64 * i, px);
  }
  return steps * 16;
}

}  // namespace

int64_t Rgb555ToRgb32Run_neon(const uint8_t* src, uint8_t* dst, int64_t n) { return WordsRun_neon<5>(src, dst, n); }
int64_t Rgb565ToRgb32Run_neon(const uint8_t* src, uint8_t* dst, int64_t n) { return WordsRun_neon<6>(src, dst, n); }
int64_t Rgb24ToRgb32Run_neon(const uint8_t* src, uint8_t* dst, int64_t n) { return Rgb24Run_neon(src, dst, n); }

}  // namespace lumoconv2

#endif
