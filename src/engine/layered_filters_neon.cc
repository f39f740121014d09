// NEON lanes of the fused kernels of types 12 to 15
// (layered_filters_groups.h).
#include "common/cpu.h"
#include "engine/layered_filters_impl.h"

#if LUMOCONV2_ARCH_ARM64
#include <arm_neon.h>

#include "engine/layered_filters_groups.h"
#include "primitives/blend_ops.h"

namespace lumoconv2 {
namespace {

// Weights of B + 2G + R on the bytes of a pixel.
const uint8_t kLumaWeights[16] = {1, 2, 1, 0, 1, 2, 1, 0, 1, 2, 1, 0, 1, 2, 1, 0};

// x + m - (x * m >> 8), at most 255, on 16 bytes.
inline uint8x16_t Screen(uint8x16_t x, uint8x16_t m) {
  const uint16x8_t lo = vsubq_u16(vaddl_u8(vget_low_u8(x), vget_low_u8(m)),
                                  vshrq_n_u16(vmull_u8(vget_low_u8(x), vget_low_u8(m)), 8));
  const uint16x8_t hi = vsubq_u16(vaddl_high_u8(x, m), vshrq_n_u16(vmull_high_u8(x, m), 8));
  return vqmovn_high_u16(vqmovn_u16(lo), hi);
}

struct NeonLanes {
  // The segment curves are looked up: under emulation the arithmetic form
  // (layered_filters_linear.h) measured slower than the look-ups.
  static constexpr std::size_t kLinearStep = 0;

  // Mask and frame bytes interleaved: little-endian words m | x << 8.
  static void PairIndexes(const uint8_t* px, const uint8_t* mk, uint16_t index[16]) {
    const uint8x16x2_t pairs = {{vld1q_u8(mk), vld1q_u8(px)}};
    vst2q_u8(reinterpret_cast<uint8_t*>(index), pairs);
  }

  static void SegmentBlocks(const uint8_t* px, uint32_t offset[4]) {
    const uint8x16_t f = vld1q_u8(px);
    const uint8x16_t w = vld1q_u8(kLumaWeights);
    // per pixel: halves (B + 2G, R) in 32-bit lanes, then their sum
    const uint32x4_t low = vpaddlq_u16(vmull_u8(vget_low_u8(f), vget_low_u8(w)));
    const uint32x4_t high = vpaddlq_u16(vmull_high_u8(f, w));
    const uint32x4_t sums = vpaddq_u32(low, high);
    vst1q_u32(offset, vshlq_n_u32(vshrq_n_u32(sums, 4), 8));
  }

  // x + m - (x * m >> 8), at most 255.
  static void ScreenFull(uint8_t* frame, const uint8_t* mask, std::size_t bytes) {
    std::size_t i = 0;
    for (; i + 16 <= bytes; i += 16) vst1q_u8(frame + i, Screen(vld1q_u8(frame + i), vld1q_u8(mask + i)));
    for (; i < bytes; ++i) frame[i] = blend::ScreenFull(frame[i], mask[i]);
  }

  // (255 - m) * x >> 8.
  static void DarkenFixed(uint8_t* frame, const uint8_t* mask, std::size_t bytes) {
    std::size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
      const uint8x16_t x = vld1q_u8(frame + i), inverse = vmvnq_u8(vld1q_u8(mask + i));
      const uint8x8_t lo = vshrn_n_u16(vmull_u8(vget_low_u8(x), vget_low_u8(inverse)), 8);
      vst1q_u8(frame + i, vshrn_high_n_u16(lo, vmull_high_u8(x, inverse), 8));
    }
    for (; i < bytes; ++i) frame[i] = blend::DarkenFixed(frame[i], mask[i]);
  }
};

}  // namespace

std::size_t CurveScreenGroups_neon(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                   std::size_t pixels) {
  return layered::CurveScreenWhole<NeonLanes>(plain, frame, mask1, mask2, pixels);
}
std::size_t TintSoftLightGroups_neon(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                     std::size_t pixels) {
  return layered::TintSoftLightWhole<NeonLanes>(plain, frame, mask1, mask2, pixels);
}
std::size_t TintSoftDarkenGroups_neon(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                      std::size_t pixels) {
  return layered::TintSoftDarkenWhole<NeonLanes>(plain, frame, mask1, mask2, pixels);
}
std::size_t SoftOverlayScreenGroups_neon(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                         std::size_t pixels) {
  return layered::SoftOverlayScreenWhole<NeonLanes>(plain, frame, mask1, mask2, pixels);
}

}  // namespace lumoconv2

#endif
