// Advanced SIMD gathers of the warps. The plain gather loads the pixels one by
// one into lanes and writes 16 bytes at a time. The window gather takes a
// block's windows as byte tables of 64 bytes (two windows each) and picks the
// 8 output pixels by byte look-ups. Blocks the encoder could not describe,
// and the tails, use the scalar loop.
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

namespace {

// Output j's bytes are 4 p + 0..3 of the windows side by side, p = selector j
// & 31; two look-ups of 64 bytes cover four windows (the second leaves the
// bytes of the first where its index is out of range).
template <int kWindows>
struct NeonWindows {
  static void Fetch(const uint32_t* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    static_cast<void>(p);
#endif
  }
  static void Gather8(uint32_t* out, const uint32_t* start, const uint8_t* k) {
    const uint8_t spreadBytes[16] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    const uint8_t byteOfPixelBytes[16] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
    const uint8x16_t spread = vld1q_u8(spreadBytes), byteOfPixel = vld1q_u8(byteOfPixelBytes);
    const uint8x16_t four = vdupq_n_u8(4);
    const uint8_t* w0 = reinterpret_cast<const uint8_t*>(start);
    const uint8_t* w1 = reinterpret_cast<const uint8_t*>(start + WarpWindowDistance(k, 1));
    const uint8x16x4_t low = {{vld1q_u8(w0), vld1q_u8(w0 + 16), vld1q_u8(w1), vld1q_u8(w1 + 16)}};
    const uint8x8_t selectors = vld1_u8(WarpWindowSelectors(k, kWindows));  // one byte per output
    const uint8x16_t pixel = vcombine_u8(vand_u8(selectors, vdup_n_u8(kWindows == 4 ? 31 : 15)), vdup_n_u8(0));
    const uint8x16_t lo = vmlaq_u8(byteOfPixel, vqtbl1q_u8(pixel, spread), four);
    const uint8x16_t hi = vmlaq_u8(byteOfPixel, vqtbl1q_u8(pixel, vaddq_u8(spread, four)), four);
    uint8x16_t first = vqtbl4q_u8(low, lo), second = vqtbl4q_u8(low, hi);
    if constexpr (kWindows == 4) {
      const uint8_t* w2 = reinterpret_cast<const uint8_t*>(start + WarpWindowDistance(k, 2));
      const uint8_t* w3 = reinterpret_cast<const uint8_t*>(start + WarpWindowDistance(k, 3));
      const uint8x16x4_t high = {{vld1q_u8(w2), vld1q_u8(w2 + 16), vld1q_u8(w3), vld1q_u8(w3 + 16)}};
      const uint8x16_t sixtyFour = vdupq_n_u8(64);
      first = vqtbx4q_u8(first, high, vsubq_u8(lo, sixtyFour));
      second = vqtbx4q_u8(second, high, vsubq_u8(hi, sixtyFour));
    }
    vst1q_u8(reinterpret_cast<uint8_t*>(out), first);
    vst1q_u8(reinterpret_cast<uint8_t*>(out + 4), second);
  }
};

}  // namespace

void WarpGatherWindows_neon(uint32_t* frame, const uint32_t* copy, const uint8_t* blocks, int windows,
                            const uint32_t* map, std::size_t count, const uint8_t* ahead) {
  GatherWindowBlocks<NeonWindows>(frame, copy, blocks, windows, map, count, ahead);
}

}  // namespace lumoconv2

#endif
