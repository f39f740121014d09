// YV12 -> packed RGB, Advanced SIMD implementations: 16 pixels (8 blocks) of
// one row per step (bodies in yv12_to_rgb_simd.h). Structured stores
// interleave the channel planes into pixels.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_ARM64
#include <arm_neon.h>

#include "convert/lanes_neon.h"
#include "convert/yv12_to_rgb.h"
#include "convert/yv12_to_rgb_simd.h"

namespace lumoconv2::yuv {
namespace {

struct Neon : NeonLanes {
  static constexpr std::ptrdiff_t kPixels = 16;

  static Reg LoadChroma(const uint8_t* c) { return FromU16(vmovl_u8(vld1_u8(c))); }

  // Even and odd pixels clamped to bytes, then interleaved into pixel order.
  static Reg PackInterleave(Reg e, Reg o) {
    const uint8x8x2_t z = vzip_u8(vqmovun_s16(e), vqmovun_s16(o));
    return FromU8(vcombine_u8(z.val[0], z.val[1]));
  }

  static void Store4(uint8_t* dst, Reg c0, Reg c1, Reg c2, Reg c3) {
    uint8x16x4_t px;
    px.val[0] = U8(c0);
    px.val[1] = U8(c1);
    px.val[2] = U8(c2);
    px.val[3] = U8(c3);
    vst4q_u8(dst, px);
  }

  static void StoreRgb24(uint8_t* dst, Reg b8, Reg g8, Reg r8) {
    uint8x16x3_t px;
    px.val[0] = U8(b8);
    px.val[1] = U8(g8);
    px.val[2] = U8(r8);
    vst3q_u8(dst, px);
  }

  // Inclusive prefix sum over the eight lanes by shifts of 1, 2 and 4 lanes.
  static Reg ScanAdd(Reg t, Reg& in) {
    const Reg zero = vdupq_n_s16(0);
    Reg s = vaddq_s16(t, vextq_s16(zero, t, 7));
    s = vaddq_s16(s, vextq_s16(zero, s, 6));
    s = vaddq_s16(vaddq_s16(s, vextq_s16(zero, s, 4)), in);
    in = vdupq_laneq_s16(s, 7);
    return s;
  }
};

}  // namespace

LUMOCONV2_YV12_TO_RGB_KERNELS(neon, Neon)

}  // namespace lumoconv2::yuv

#endif
