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
  static void Times8(Reg yb, Reg& lo, Reg& hi) {
    const Reg mask = vdupq_n_s16(0x7f8);
    lo = vandq_s16(vshlq_n_s16(yb, 3), mask);
    hi = vandq_s16(FromU16(vshrq_n_u16(U16(yb), 5)), mask);
  }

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

  // Bytes moved up by n / 8 places within each 8-byte half.
  template <int n> static uint8x16_t Shl64(uint8x16_t a) {
    return vreinterpretq_u8_u64(vshlq_n_u64(vreinterpretq_u64_u8(a), n));
  }

  // Prefix sums within each 8-byte half by shifts of 1, 2 and 4 bytes; each
  // half's last byte is then spread over the half.
  static Reg ScanAdd8(Reg t, Reg& in) {
    static constexpr uint8_t kLast[16] = {7, 7, 7, 7, 7, 7, 7, 7, 15, 15, 15, 15, 15, 15, 15, 15};
    uint8x16_t s = U8(t);
    s = vaddq_u8(s, Shl64<8>(s));
    s = vaddq_u8(s, Shl64<16>(s));
    s = vaddq_u8(vaddq_u8(s, Shl64<32>(s)), U8(in));
    in = FromU8(vqtbl1q_u8(s, vld1q_u8(kLast)));
    return FromU8(s);
  }
};

}  // namespace

LUMOCONV2_YV12_TO_RGB_KERNELS(neon, Neon)

}  // namespace lumoconv2::yuv

#endif
