// Advanced SIMD hue colourise: 16 pixels per step as byte planes. The colour
// step runs HsvToPixel in 16-bit lanes (one lane per pixel, the mid value's
// two products summed in 32 bits) and places the channels by sector masks; the
// overlay and screen then run on byte planes, where every intermediate is a
// byte: above 128 the overlay complements both operands and the product,
// which turns its multiply into the screen branch.
#include "common/cpu.h"
#include "engine/hue_colorize.h"

#if LUMOCONV2_ARCH_ARM64
#include <arm_neon.h>

namespace lumoconv2 {

namespace {

// Screen8(HueOverlay(a, b), c) per byte.
inline uint8x16_t OverlayScreen(uint8x16_t a, uint8x16_t b, uint8x16_t c) {
  const uint8x16_t flip = vcgtq_u8(a, vdupq_n_u8(128));
  const uint8x16_t ax = veorq_u8(a, flip), bx = veorq_u8(b, flip);
  const uint8x16_t o = veorq_u8(
      vshrn_high_n_u16(vshrn_n_u16(vmull_u8(vget_low_u8(ax), vget_low_u8(bx)), 7), vmull_high_u8(ax, bx), 7), flip);
  const uint8x16_t no = vmvnq_u8(o), nc = vmvnq_u8(c);
  return vmvnq_u8(vshrn_high_n_u16(vshrn_n_u16(vmull_u8(vget_low_u8(no), vget_low_u8(nc)), 8),
                                   vmull_high_u8(no, nc), 8));
}

// High 16 bits of the unsigned products, and the products shifted right by n.
inline uint16x8_t MulShr16(uint16x8_t a, uint16x8_t b) {
  return vcombine_u16(vshrn_n_u32(vmull_u16(vget_low_u16(a), vget_low_u16(b)), 16),
                      vshrn_n_u32(vmull_high_u16(a, b), 16));
}
inline uint16x8_t MulShr12(uint16x8_t a, uint16x8_t b) {
  return vcombine_u16(vshrn_n_u32(vmull_u16(vget_low_u16(a), vget_low_u16(b)), 12),
                      vshrn_n_u32(vmull_high_u16(a, b), 12));
}

struct Colour8 {
  uint16x8_t b, g, r;
};

// HsvToPixel of 8 pixels: value v (0..255), hue and saturation words.
inline Colour8 HsvToColour8(uint16x8_t v, uint16x8_t hue, uint16x8_t sat) {
  const uint16x8_t k4096 = vdupq_n_u16(4096);
  hue = vminq_u16(hue, vdupq_n_u16(4095));
  sat = vminq_u16(sat, k4096);
  const uint16x8_t v16 = vshlq_n_u16(v, 4);
  const uint16x8_t hue6 = vmulq_u16(hue, vdupq_n_u16(6));  // <= 24570
  const uint16x8_t sector = vshrq_n_u16(hue6, 12);
  const int16x8_t t = vreinterpretq_s16_u16(vsubq_u16(vsubq_u16(hue6, vshlq_n_u16(vshrq_n_u16(sector, 1), 13)), k4096));
  const uint16x8_t f = vsubq_u16(k4096, vreinterpretq_u16_s16(vabsq_s16(t)));
  const uint16x8_t unsat = vsubq_u16(k4096, sat);
  const uint16x8_t mn = MulShr16(unsat, v16);
  const uint16x8_t x = MulShr12(v16, sat);
  const uint32x4_t eight = vdupq_n_u32(8);
  const uint32x4_t midLo =
      vshrq_n_u32(vaddq_u32(vshrq_n_u32(vmlal_u16(vmull_u16(vget_low_u16(f), vget_low_u16(x)), vget_low_u16(unsat),
                                                  vget_low_u16(v16)),
                                        12),
                            eight),
                  4);
  const uint32x4_t midHi =
      vshrq_n_u32(vaddq_u32(vshrq_n_u32(vmlal_high_u16(vmull_high_u16(f, x), unsat, v16), 12), eight), 4);
  const uint16x8_t mid = vcombine_u16(vmovn_u32(midLo), vmovn_u32(midHi));
  uint16x8_t e[6];
  for (int k = 0; k < 6; ++k) e[k] = vceqq_u16(sector, vdupq_n_u16(static_cast<uint16_t>(k)));
  const auto pick = [&](int minA, int minB, int midA, int midB, int maxA, int maxB) {
    return vorrq_u16(vorrq_u16(vandq_u16(vorrq_u16(e[minA], e[minB]), mn), vandq_u16(vorrq_u16(e[midA], e[midB]), mid)),
                     vandq_u16(vorrq_u16(e[maxA], e[maxB]), v));
  };
  return {pick(0, 1, 2, 5, 3, 4), pick(4, 5, 0, 3, 1, 2), pick(2, 3, 1, 4, 0, 5)};
}

// 16 pixels per step; returns the pixels done. kPlain keeps byte 3 where the
// saturation is 0 and clears it elsewhere, else byte 3 becomes 255.
template <bool kPlain>
std::size_t HueColorizeSteps(uint8_t* frame, const uint8_t* hueSat, const uint8_t* overlay, const uint8_t* screen,
                             std::size_t count) {
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    uint8_t* p = frame + i * 4;
    uint8x16x4_t px = vld4q_u8(p);
    const uint8x16x4_t hs = vld4q_u8(hueSat + i * 4);  // hue low, hue high, saturation low, high
    const uint8x16x4_t ov = vld4q_u8(overlay + i * 4), sc = vld4q_u8(screen + i * 4);
    const uint8x16_t v = vmaxq_u8(vmaxq_u8(px.val[0], px.val[1]), px.val[2]);
    auto word = [](uint8x8_t lo, uint8x8_t hi) { return vorrq_u16(vmovl_u8(lo), vshll_n_u8(hi, 8)); };
    const Colour8 lo = HsvToColour8(vmovl_u8(vget_low_u8(v)), word(vget_low_u8(hs.val[0]), vget_low_u8(hs.val[1])),
                                    word(vget_low_u8(hs.val[2]), vget_low_u8(hs.val[3])));
    const Colour8 hi = HsvToColour8(vmovl_high_u8(v), word(vget_high_u8(hs.val[0]), vget_high_u8(hs.val[1])),
                                    word(vget_high_u8(hs.val[2]), vget_high_u8(hs.val[3])));
    const uint8x16_t colour[3] = {vcombine_u8(vmovn_u16(lo.b), vmovn_u16(hi.b)),
                                  vcombine_u8(vmovn_u16(lo.g), vmovn_u16(hi.g)),
                                  vcombine_u8(vmovn_u16(lo.r), vmovn_u16(hi.r))};
    for (int k = 0; k < 3; ++k) px.val[k] = OverlayScreen(colour[k], ov.val[k], sc.val[k]);
    if (kPlain) {
      const uint8x16_t grey = vceqzq_u8(vorrq_u8(hs.val[2], hs.val[3]));
      px.val[3] = vandq_u8(px.val[3], grey);
    } else {
      px.val[3] = vdupq_n_u8(255);
    }
    vst4q_u8(p, px);
  }
  return i;
}

}  // namespace

void HueColorizeOpaqueRun_neon(uint8_t* frame, const uint8_t* hueSat, const uint8_t* overlay, const uint8_t* screen,
                               std::size_t count) {
  const std::size_t done = HueColorizeSteps<false>(frame, hueSat, overlay, screen, count);
  HueColorizeOpaqueRun_c(frame + done * 4, hueSat + done * 4, overlay + done * 4, screen + done * 4, count - done);
}

void HueColorizePlainRun_neon(uint8_t* frame, const uint8_t* hueSat, const uint8_t* overlay, const uint8_t* screen,
                              std::size_t count) {
  const std::size_t done = HueColorizeSteps<true>(frame, hueSat, overlay, screen, count);
  HueColorizePlainRun_c(frame + done * 4, hueSat + done * 4, overlay + done * 4, screen + done * 4, count - done);
}

void OverlayScreenRun_neon(uint8_t* frame, const uint8_t* overlay, const uint8_t* screen, std::size_t count) {
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    uint8_t* p = frame + i * 4;
    uint8x16x4_t px = vld4q_u8(p);
    const uint8x16x4_t ov = vld4q_u8(overlay + i * 4), sc = vld4q_u8(screen + i * 4);
    for (int k = 0; k < 3; ++k) px.val[k] = OverlayScreen(px.val[k], ov.val[k], sc.val[k]);
    px.val[3] = vdupq_n_u8(255);
    vst4q_u8(p, px);
  }
  OverlayScreenRun_c(frame + i * 4, overlay + i * 4, screen + i * 4, count - i);
}

}  // namespace lumoconv2
#endif
