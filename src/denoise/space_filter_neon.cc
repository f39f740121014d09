// Advanced SIMD spatial filter: bands of eight rows, one per 16-bit lane (see
// space_filter_lanes.h), with the piece partials computed 16 pixels at a time.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_ARM64
#include <arm_neon.h>

#include "denoise/space_filter_lanes.h"

namespace lumoconv2 {
namespace {

// The partials of 16 pixels from p; reads columns -1 .. 16 around them. D7
// saturates at 255 in bytes: anything from 80 up never filters anyway.
inline void Partial16Neon(const uint8_t* p, int stride, Piece& out) {
  const uint8x16_t c = vld1q_u8(p);
  // The left neighbour is left out because the lane loop adds it once it is filtered. The order of
  // the others is free, as each has weight 1.
  const uint8x16_t n[7] = {vld1q_u8(p - stride - 1), vld1q_u8(p - stride), vld1q_u8(p - stride + 1),
                           vld1q_u8(p + 1),          vld1q_u8(p + stride - 1), vld1q_u8(p + stride),
                           vld1q_u8(p + stride + 1)};
  const uint16x8_t six = vdupq_n_u16(6);
  uint8x16_t d7 = vdupq_n_u8(0);
  // The widening shift gives 4c in 16 bits. With the 6 and seven neighbours S7 reaches at most
  // 1020 + 6 + 1785 = 2811, so the lanes cannot overflow.
  uint16x8_t slo = vaddq_u16(vshll_n_u8(vget_low_u8(c), 2), six);
  uint16x8_t shi = vaddq_u16(vshll_high_n_u8(c, 2), six);
  for (const uint8x16_t& v : n) {
    d7 = vqaddq_u8(d7, vabdq_u8(c, v));
    slo = vaddw_u8(slo, vget_low_u8(v));
    shi = vaddw_high_u8(shi, v);
  }
  // The subtraction stops at 0: D7 = 30 gives T = 50, while D7 = 200 gives T = 0, and since |c -
  // left| < 0 never holds, the pixel keeps its value.
  const uint8x16_t t = vqsubq_u8(vdupq_n_u8(80), d7);
  // Zipping puts c in the low byte and T in the high byte of each 16-bit value, which And with
  // 0xff and Shr8 split again in the lane loop.
  vst1q_s16(out.ct, vreinterpretq_s16_u8(vzip1q_u8(c, t)));
  vst1q_s16(out.ct + 8, vreinterpretq_s16_u8(vzip2q_u8(c, t)));
  vst1q_s16(out.s7, vreinterpretq_s16_u16(slo));
  vst1q_s16(out.s7 + 8, vreinterpretq_s16_u16(shi));
}

// The Ops for eight lanes, one row each. V is signed, so operations that need unsigned or wider
// elements reinterpret the bits, which changes no value.
struct NeonLanes {
  using V = int16x8_t;
  static constexpr int kRows = 8;
  static V Zero() { return vdupq_n_s16(0); }
  static V Set16(int16_t v) { return vdupq_n_s16(v); }
  static V Load16(const int16_t* p) { return vld1q_s16(p); }
  static void Store16(int16_t* p, V v) { vst1q_s16(p, v); }
  static V Load8(const Piece* piece, int i, int16_t (Piece::*field)[kPiece], int col) {
    return Load16((piece[i].*field) + col);
  }
  static V Unpacklo16(V a, V b) { return vzip1q_s16(a, b); }
  static V Unpackhi16(V a, V b) { return vzip2q_s16(a, b); }
  // Moves pairs of 16-bit values as single 32-bit units, so the pairs formed by the first
  // transpose stage stay together.
  static V Unpacklo32(V a, V b) {
    return vreinterpretq_s16_s32(vzip1q_s32(vreinterpretq_s32_s16(a), vreinterpretq_s32_s16(b)));
  }
  static V Unpackhi32(V a, V b) {
    return vreinterpretq_s16_s32(vzip2q_s32(vreinterpretq_s32_s16(a), vreinterpretq_s32_s16(b)));
  }
  static V Unpacklo64(V a, V b) {
    return vreinterpretq_s16_s64(vzip1q_s64(vreinterpretq_s64_s16(a), vreinterpretq_s64_s16(b)));
  }
  static V Unpackhi64(V a, V b) {
    return vreinterpretq_s16_s64(vzip2q_s64(vreinterpretq_s64_s16(a), vreinterpretq_s64_s16(b)));
  }
  static V Add(V a, V b) { return vaddq_s16(a, b); }
  static V And(V a, V b) { return vandq_s16(a, b); }
  static V Shr8(V a) { return vreinterpretq_s16_u16(vshrq_n_u16(vreinterpretq_u16_s16(a), 8)); }
  static V Sub(V a, V b) { return vsubq_s16(a, b); }
  static V Max(V a, V b) { return vmaxq_s16(a, b); }
  static V Min(V a, V b) { return vminq_s16(a, b); }
  // Unsigned high half of the 16 x 16-bit products.
  static V Mulhi(V a, V b) {
    // For x = 1206 the product 1206 * 5462 = 6587172 has the high half 100, which is x / 12
    // rounded down.
    const uint16x8_t ua = vreinterpretq_u16_s16(a), ub = vreinterpretq_u16_s16(b);
    const uint32x4_t lo = vmull_u16(vget_low_u16(ua), vget_low_u16(ub));
    const uint32x4_t hi = vmull_high_u16(ua, ub);
    // Each 32-bit product is seen as two 16-bit elements, and taking the odd ones keeps the high
    // halves in lane order.
    return vreinterpretq_s16_u16(vuzp2q_u16(vreinterpretq_u16_u32(lo), vreinterpretq_u16_u32(hi)));
  }
  static V Greater(V a, V b) { return vreinterpretq_s16_u16(vcgtq_s16(a, b)); }
  // The select works bit by bit, so the mask has to be all ones or all zeros in each lane, as
  // Greater makes it.
  static V Select(V m, V a, V b) { return vbslq_s16(vreinterpretq_u16_s16(m), a, b); }
  static void Prepare(uint8_t* const* at, const bool* whole, int w, Piece* piece) {
    for (int i = 0; i < kRows; ++i)
      if (whole[i]) Partial16Neon(at[i], w, piece[i]);
  }
  // rows[i] holds results 0..7 of row i, rows[8 + i] results 8..15.
  static void Store(const V* rows, uint8_t* const* at, const int* n) {
    for (int i = 0; i < kRows; ++i) {
      if (!n[i]) continue;
      uint8_t bytes[kPiece];
      // Narrows with unsigned saturation and joins both halves of the row. Values are 0..255
      // already, the largest quotient being 3066 / 12 = 255.
      vst1q_u8(bytes, vcombine_u8(vqmovun_s16(rows[i]), vqmovun_s16(rows[8 + i])));
      // A row's last piece may be shorter than 16, and copying n bytes keeps the right border
      // pixel as it was.
      StorePiece(at[i], bytes, n[i]);
    }
  }
};

}  // namespace

void SpaceFilterFrame_neon(const SpacePlane* planes, int count) { SpaceFilterFrameLanes<NeonLanes>(planes, count); }

}  // namespace lumoconv2

#endif
