// Advanced SIMD scale kernels: the shared kernels of new_scale_passes_simd.h
// over 16-byte vectors.
//
// The weights of a line are at most 64 (they sum to at most 64), so they fit
// the byte operands of the widening multiplies and p * a + q * b fits 16 bits.
#include "common/cpu.h"
#include "scale/new_scale_passes.h"
#include "scale/new_scale_passes_simd.h"

#if LUMOCONV2_ARCH_ARM64
#include <arm_neon.h>

#include <cstring>

namespace lumoconv2 {

namespace {

// Table look-up indices; an out-of-range index gives 0.
constexpr uint8_t kZeroByte = 0xff;
struct Expand3Indices {
  uint8_t idx[4][16];  // [g][byte]: byte c < 3 of element m takes byte c of unit 4g + m
};
constexpr Expand3Indices MakeExpand3Indices() {
  Expand3Indices t{};
  for (int g = 0; g < 4; ++g)
    for (int k = 0; k < 16; ++k)
      t.idx[g][k] = (k & 3) == 3 ? kZeroByte : static_cast<uint8_t>(3 * (4 * g + k / 4) + (k & 3));
  return t;
}
alignas(16) constexpr Expand3Indices kExpand3 = MakeExpand3Indices();
alignas(16) constexpr uint8_t kCompress3[16] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14,
                                                kZeroByte, kZeroByte, kZeroByte, kZeroByte};

struct Neon {
  using Vec = uint8x16_t;
  struct Weight {
    uint8x16_t a, b;
  };
  static constexpr int kLanes = 1;
  static Weight MakeWeight(uint16_t a, uint16_t b) {
    return {vdupq_n_u8(static_cast<uint8_t>(a)), vdupq_n_u8(static_cast<uint8_t>(b))};
  }
  static Vec Load(const uint8_t* ptr, std::size_t, int) { return vld1q_u8(ptr); }
  // (p * a + q * b) >> 6 per byte, saturated to 255 like the model's clamp.
  static Vec Blend(Vec p, Vec q, const Weight& w) {
    const uint16x8_t lo = vmlal_u8(vmull_u8(vget_low_u8(p), vget_low_u8(w.a)), vget_low_u8(q), vget_low_u8(w.b));
    const uint16x8_t hi = vmlal_high_u8(vmull_high_u8(p, w.a), q, w.b);
    return vqshrn_high_n_u16(vqshrn_n_u16(lo, 6), hi, 6);
  }
  // Units 4g..4g+3 (3 bytes each) of the 48 bytes r0 r1 r2 into the low three
  // bytes of each 32-bit element of e[g]; the fourth byte is zero.
  static void Expand3(Vec r0, Vec r1, Vec r2, Vec* e) {
    const uint8x16x3_t r = {{r0, r1, r2}};
    for (int g = 0; g < 4; ++g) e[g] = vqtbl3q_u8(r, vld1q_u8(kExpand3.idx[g]));
  }
  // The inverse for one vector: bytes 0..11 hold the four units, 12..15 zero.
  static Vec Compress3(Vec v) { return vqtbl1q_u8(v, vld1q_u8(kCompress3)); }
  static Vec Lo8(Vec a, Vec b) { return vzip1q_u8(a, b); }
  static Vec Hi8(Vec a, Vec b) { return vzip2q_u8(a, b); }
  static Vec Lo16(Vec a, Vec b) { return vreinterpretq_u8_u16(vzip1q_u16(vreinterpretq_u16_u8(a), vreinterpretq_u16_u8(b))); }
  static Vec Hi16(Vec a, Vec b) { return vreinterpretq_u8_u16(vzip2q_u16(vreinterpretq_u16_u8(a), vreinterpretq_u16_u8(b))); }
  static Vec Lo32(Vec a, Vec b) { return vreinterpretq_u8_u32(vzip1q_u32(vreinterpretq_u32_u8(a), vreinterpretq_u32_u8(b))); }
  static Vec Hi32(Vec a, Vec b) { return vreinterpretq_u8_u32(vzip2q_u32(vreinterpretq_u32_u8(a), vreinterpretq_u32_u8(b))); }
  static Vec Lo64(Vec a, Vec b) { return vreinterpretq_u8_u64(vzip1q_u64(vreinterpretq_u64_u8(a), vreinterpretq_u64_u8(b))); }
  static Vec Hi64(Vec a, Vec b) { return vreinterpretq_u8_u64(vzip2q_u64(vreinterpretq_u64_u8(a), vreinterpretq_u64_u8(b))); }
  static void Store16(uint8_t* o, std::size_t, Vec v, int) { vst1q_u8(o, v); }
  static void Store12(uint8_t* o, std::size_t, Vec v, int) {
    vst1_u8(o, vget_low_u8(v));
    const uint32_t hi = vgetq_lane_u32(vreinterpretq_u32_u8(v), 2);
    std::memcpy(o + 8, &hi, 4);
  }

};

}  // namespace

void ScaleLines1_neon(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                      unsigned lines, unsigned run, uint8_t* out, std::size_t outStride) {
  ScaleLines1<Neon>(p, q, a, b, lines, run, out, outStride);
}

void ScaleLines3_neon(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                      unsigned lines, unsigned run, uint8_t* out, std::size_t outStride) {
  ScaleLines3<Neon>(p, q, a, b, lines, run, out, outStride);
}

void ScaleLines4_neon(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                      unsigned lines, unsigned run, uint8_t* out, std::size_t outStride) {
  ScaleLines4<Neon>(p, q, a, b, lines, run, out, outStride);  // runs are multiples of 4: whole steps
}

}  // namespace lumoconv2

#endif
