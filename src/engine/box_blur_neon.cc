// Advanced SIMD row steps of the box blur: column sums 16 columns per step in
// 16-bit lanes; window sums 8 columns per step as a prefix sum of the column
// differences in 32-bit lanes, divided by the high half of a 32 x 32 product.
#include "common/cpu.h"
#include "engine/box_blur.h"

#if LUMOCONV2_ARCH_ARM64
#include <arm_neon.h>

namespace lumoconv2 {

namespace {

void AddRow_neon(uint16_t* columns, const uint8_t* row, int width) {
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const uint8x16_t bytes = vld1q_u8(row + x);
    vst1q_u16(columns + x, vaddw_u8(vld1q_u16(columns + x), vget_low_u8(bytes)));
    vst1q_u16(columns + x + 8, vaddw_high_u8(vld1q_u16(columns + x + 8), bytes));
  }
  AddRowFrom_c(columns, row, width, x);
}

void SlideRows_neon(uint16_t* columns, const uint8_t* entering, const uint8_t* leaving, int width) {
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const uint8x16_t in = vld1q_u8(entering + x), out = vld1q_u8(leaving + x);
    const uint16x8_t lo = vsubw_u8(vaddw_u8(vld1q_u16(columns + x), vget_low_u8(in)), vget_low_u8(out));
    const uint16x8_t hi = vsubw_high_u8(vaddw_high_u8(vld1q_u16(columns + x + 8), in), out);
    vst1q_u16(columns + x, lo);
    vst1q_u16(columns + x + 8, hi);
  }
  SlideRowsFrom_c(columns, entering, leaving, width, x);
}

// Inclusive prefix sum of four 32-bit lanes plus `carry` (the running sum in every lane).
inline int32x4_t PrefixSum4(int32x4_t v, int32x4_t carry) {
  const int32x4_t zero = vdupq_n_s32(0);
  v = vaddq_s32(v, vextq_s32(zero, v, 3));
  v = vaddq_s32(v, vextq_s32(zero, v, 2));
  return vaddq_s32(v, carry);
}

// (sum * reciprocal) >> 32 in each 32-bit lane.
inline uint32x4_t Means4(int32x4_t sums, uint32x2_t reciprocal) {
  const uint32x4_t s = vreinterpretq_u32_s32(sums);
  const uint64x2_t lo = vmull_u32(vget_low_u32(s), reciprocal);
  const uint64x2_t hi = vmull_high_u32(s, vcombine_u32(reciprocal, reciprocal));
  return vcombine_u32(vshrn_n_u64(lo, 32), vshrn_n_u64(hi, 32));
}

void RowMeans_neon(uint8_t* out, const uint16_t* columns, int width, int n, uint32_t reciprocal) {
  const int h = n / 2;
  uint32_t sum = FirstWindowSum(columns, n);
  out[h] = BoxMean(sum, reciprocal);
  const uint32x2_t m = vdup_n_u32(reciprocal);
  int32x4_t carry = vdupq_n_s32(static_cast<int32_t>(sum));
  int x = h + 1;
  for (; x + 8 <= width - h; x += 8) {
    // Differences of entering and leaving column sums: |d| <= n * 255 < 2^15.
    const int16x8_t d = vreinterpretq_s16_u16(vsubq_u16(vld1q_u16(columns + x + h), vld1q_u16(columns + x - h - 1)));
    const int32x4_t sLo = PrefixSum4(vmovl_s16(vget_low_s16(d)), carry);
    carry = vdupq_laneq_s32(sLo, 3);
    const int32x4_t sHi = PrefixSum4(vmovl_high_s16(d), carry);
    carry = vdupq_laneq_s32(sHi, 3);
    const uint16x8_t q = vcombine_u16(vqmovn_u32(Means4(sLo, m)), vqmovn_u32(Means4(sHi, m)));
    vst1_u8(out + x, vqmovn_u16(q));
  }
  sum = static_cast<uint32_t>(vgetq_lane_s32(carry, 0));
  RowMeansFrom_c(out, columns, width, n, reciprocal, x, sum);
}

}  // namespace

const BoxBlurRowOps kBoxBlurRowOps_neon = {AddRow_neon, SlideRows_neon, RowMeans_neon};

void BoxBlurPlane_neon(uint8_t* plane, int width, int height, int n, uint8_t* work, const BoxBlurRowHooks* hooks) {
  RunBoxBlur(kBoxBlurRowOps_neon, plane, width, height, n, work, hooks);
}

}  // namespace lumoconv2
#endif
