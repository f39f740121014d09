// Packed RGB to YV12, Advanced SIMD: 16 pixels of two rows (8 blocks) per
// step, in two halves of 8 pixels (driver in rgb_to_yv12_simd.h).
//
// Byte sources are split into byte planes by structured loads (which read
// exactly the pixels of the half step); byte k of a pixel is its slot k, so
// P pairs planes 0 and 2 and Q planes 1 and 3 (zero for 3-byte pixels).
#include "common/cpu.h"
#include "convert/rgb_to_yv12.h"

#if LUMOCONV2_ARCH_ARM64
#include <arm_neon.h>

#include "convert/lanes_neon.h"
#include "convert/rgb_to_yv12_simd.h"

namespace lumoconv2 {
namespace {

struct Neon : NeonLanes {
  static constexpr int64_t kBlocks = 8;
  template <RgbFormat F> struct Source;  // defined below
  static Reg LoadWords(const uint8_t* s) { return Load(s); }
  static Reg Luma(Reg d0, Reg d1) {
    auto narrow = [](Reg d) { return vqmovn_s32(vreinterpretq_s32_u32(vshrq_n_u32(vreinterpretq_u32_s16(d), 8))); };
    return vcombine_s16(narrow(d0), narrow(d1));
  }
  static void StoreLuma(Reg lo, Reg hi, uint8_t* y) {
    vst1q_u8(y, vaddq_u8(vcombine_u8(vqmovun_s16(lo), vqmovun_s16(hi)), vdupq_n_u8(16)));
  }
  // Block sums of pixels (8i, 8i+1), ..., (8i+6, 8i+7) from the two rows' lanes.
  static Reg BlockSums(Reg a0, Reg a1, Reg b0, Reg b1) {
    const int32x4_t x = S32(vaddq_s16(a0, b0)), z = S32(vaddq_s16(a1, b1));
    return vaddq_s16(FromS32(vuzp1q_s32(x, z)), FromS32(vuzp2q_s32(x, z)));
  }
  // U - 128 and V - 128 lie in -112..111: signed bytes, then + 128 by flipping bit 7.
  static void StoreChroma(const Reg* us, const Reg* vs, uint8_t* u, uint8_t* v) {
    auto bytes = [](const Reg* s) {
      const int16x8_t w = vcombine_s16(vqmovn_s32(S32(s[0])), vqmovn_s32(S32(s[1])));
      return veor_u8(vreinterpret_u8_s8(vqmovn_s16(w)), vdup_n_u8(0x80));
    };
    vst1_u8(u, bytes(us));
    vst1_u8(v, bytes(vs));
  }
};

using Pixels8 = rgb_simd::Pixels<Neon>;  // vector k: pixels 4k .. 4k+3

// P and Q lanes of 8 pixels from their byte planes.
inline void FromPlanes(uint8x8_t c0, uint8x8_t c1, uint8x8_t c2, uint8x8_t c3, Pixels8* px) {
  const int16x8_t w0 = vreinterpretq_s16_u16(vmovl_u8(c0)), w1 = vreinterpretq_s16_u16(vmovl_u8(c1));
  const int16x8_t w2 = vreinterpretq_s16_u16(vmovl_u8(c2)), w3 = vreinterpretq_s16_u16(vmovl_u8(c3));
  px->p[0] = vzip1q_s16(w0, w2);
  px->p[1] = vzip2q_s16(w0, w2);
  px->q[0] = vzip1q_s16(w1, w3);
  px->q[1] = vzip2q_s16(w1, w3);
}

template <RgbFormat F>
struct Input32 {
  static constexpr int kSlotB = RgbLayout<F>::kOffB, kSlotG = RgbLayout<F>::kOffG,
                       kSlotR = RgbLayout<F>::kOffR, kBytes = 4;
  static void Load(const uint8_t* s, Pixels8* px) {
    const uint8x8x4_t c = vld4_u8(s);
    FromPlanes(c.val[0], c.val[1], c.val[2], c.val[3], px);
  }
};

struct Input24 {
  static constexpr int kSlotB = 0, kSlotG = 1, kSlotR = 2, kBytes = 3;
  static void Load(const uint8_t* s, Pixels8* px) {
    const uint8x8x3_t c = vld3_u8(s);
    FromPlanes(c.val[0], c.val[1], c.val[2], vdup_n_u8(0), px);
  }
};

template <RgbFormat F>
struct Neon::Source : rgb_simd::SourceKind<Neon, F, Input32<F>, Input24> {};

}  // namespace

RgbToYv12RowFn RgbToYv12RowFor_neon(RgbFormat format) { return rgb_simd::RowFor<Neon>(format); }

}  // namespace lumoconv2

#endif
