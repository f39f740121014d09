// Advanced SIMD gathers of the warps. The plain gather loads the pixels one by
// one into lanes and writes 16 bytes at a time. The pair gather takes each
// block's two 8-pixel windows (64 bytes) as one table and picks the 8 output
// pixels with two byte look-ups: output j's bytes are 4 p + 0..3 of the table,
// p = selector j & 15 (bit 3: the second window). Blocks the encoder could not
// describe, and the tails, use the scalar loop.
#include "common/cpu.h"
#include "warp/warp_gather.h"

#if LUMOCONV2_ARCH_ARM64
#include <arm_neon.h>

namespace lumoconv2 {

namespace {

inline uint32x4_t Load4(const uint32_t* copy, const uint32_t* map) {
  uint32x4_t v = vdupq_n_u32(copy[map[0]]);
  v = vsetq_lane_u32(copy[map[1]], v, 1);
  v = vsetq_lane_u32(copy[map[2]], v, 2);
  return vsetq_lane_u32(copy[map[3]], v, 3);
}

}  // namespace

void WarpGather_neon(uint32_t* frame, const uint32_t* copy, const uint32_t* map, std::size_t count) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    vst1q_u32(frame + i, Load4(copy, map + i));
    vst1q_u32(frame + i + 4, Load4(copy, map + i + 4));
  }
  WarpGather_c(frame + i, copy, map + i, count - i);
}

void WarpGatherPairs_neon(uint32_t* frame, const uint32_t* copy, const uint32_t* blocks, const uint32_t* map,
                          std::size_t count) {
  const uint8_t spreadBytes[16] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
  const uint8_t byteOfPixelBytes[16] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
  const uint8x16_t spread = vld1q_u8(spreadBytes), byteOfPixel = vld1q_u8(byteOfPixelBytes);
  const uint8x16_t four = vdupq_n_u8(4);
  const std::size_t whole = count / 8;
  for (std::size_t b = 0; b < whole; ++b) {
    const uint32_t* k = blocks + kWarpPairWords * b;
    uint32_t* out = frame + 8 * b;
    if (k[0] == kWarpPairByTable) {
      WarpGather_c(out, copy, map + 8 * b, 8);
      continue;
    }
    const uint8_t* first = reinterpret_cast<const uint8_t*>(copy + k[0]);
    const uint8_t* second = reinterpret_cast<const uint8_t*>(copy + k[1]);
    const uint8x16x4_t table = {{vld1q_u8(first), vld1q_u8(first + 16), vld1q_u8(second), vld1q_u8(second + 16)}};
    const uint8x8_t selectors = vreinterpret_u8_u32(vld1_u32(k + 2));  // one byte per output
    const uint8x16_t pixel = vcombine_u8(vand_u8(selectors, vdup_n_u8(15)), vdup_n_u8(0));
    const uint8x16_t lo = vmlaq_u8(byteOfPixel, vqtbl1q_u8(pixel, spread), four);
    const uint8x16_t hi = vmlaq_u8(byteOfPixel, vqtbl1q_u8(pixel, vaddq_u8(spread, four)), four);
    vst1q_u8(reinterpret_cast<uint8_t*>(out), vqtbl4q_u8(table, lo));
    vst1q_u8(reinterpret_cast<uint8_t*>(out + 4), vqtbl4q_u8(table, hi));
  }
  WarpGather_c(frame + 8 * whole, copy, map + 8 * whole, count - 8 * whole);
}

}  // namespace lumoconv2

#endif
