// Element-wise operations on Advanced SIMD registers for the conversion kernels
// written over register traits (yv12_to_rgb_simd.h, packed422_simd.h,
// rgb_to_yv12_simd.h), with the x86 lane semantics those bodies assume
// (saturations, unsigned averages, pair multiply-adds). Included only by
// *_neon.cc files; internal linkage.
#ifndef LUMOCONV2_CONVERT_LANES_NEON_H
#define LUMOCONV2_CONVERT_LANES_NEON_H

#include <arm_neon.h>

#include <cstdint>

namespace lumoconv2 {
namespace {

// 16-bit lanes unless the name says otherwise. The register is kept as eight
// signed 16-bit lanes; byte and 32-bit operations reinterpret it.
struct NeonLanes {
  using Reg = int16x8_t;
  static uint8x16_t U8(Reg a) { return vreinterpretq_u8_s16(a); }
  static uint16x8_t U16(Reg a) { return vreinterpretq_u16_s16(a); }
  static int32x4_t S32(Reg a) { return vreinterpretq_s32_s16(a); }
  static Reg FromU8(uint8x16_t a) { return vreinterpretq_s16_u8(a); }
  static Reg FromU16(uint16x8_t a) { return vreinterpretq_s16_u16(a); }
  static Reg FromS32(int32x4_t a) { return vreinterpretq_s16_s32(a); }

  static Reg Load(const uint8_t* p) { return FromU8(vld1q_u8(p)); }
  static void Store(uint8_t* p, Reg r) { vst1q_u8(p, U8(r)); }
  static Reg Zero() { return vdupq_n_s16(0); }
  static Reg Set8(int x) { return FromU8(vdupq_n_u8(static_cast<uint8_t>(x))); }
  static Reg Set16(int x) { return vdupq_n_s16(static_cast<int16_t>(x)); }
  static Reg Set32(int32_t x) { return FromS32(vdupq_n_s32(x)); }
  static Reg Add(Reg a, Reg b) { return vaddq_s16(a, b); }
  static Reg AddSat(Reg a, Reg b) { return vqaddq_s16(a, b); }
  static Reg Sub(Reg a, Reg b) { return vsubq_s16(a, b); }
  static Reg MulLo(Reg a, Reg b) { return vmulq_s16(a, b); }
  // High 16 bits of the signed 32-bit products.
  static Reg MulHi(Reg a, Reg b) {
    const int32x4_t lo = vmull_s16(vget_low_s16(a), vget_low_s16(b));
    const int32x4_t hi = vmull_high_s16(a, b);
    return vuzp2q_s16(FromS32(lo), FromS32(hi));
  }
  static Reg And(Reg a, Reg b) { return vandq_s16(a, b); }
  static Reg Or(Reg a, Reg b) { return vorrq_s16(a, b); }
  static Reg Xor(Reg a, Reg b) { return veorq_s16(a, b); }
  static Reg CmpGt(Reg a, Reg b) { return FromU16(vcgtq_s16(a, b)); }  // signed; all ones where a > b
  static Reg Min(Reg a, Reg b) { return vminq_s16(a, b); }
  static Reg Max(Reg a, Reg b) { return vmaxq_s16(a, b); }
  // (a + b + 1) >> 1 without overflow, unsigned.
  static Reg AvgU(Reg a, Reg b) { return FromU16(vrhaddq_u16(U16(a), U16(b))); }
  static Reg AvgU8(Reg a, Reg b) { return FromU8(vrhaddq_u8(U8(a), U8(b))); }
  template <int n> static Reg Shl(Reg a) {
    if constexpr (n == 0) return a;
    else return vshlq_n_s16(a, n);
  }
  template <int n> static Reg Shr(Reg a) {
    if constexpr (n == 0) return a;
    else return FromU16(vshrq_n_u16(U16(a), n));
  }
  template <int n> static Reg Sar(Reg a) {
    if constexpr (n == 0) return a;
    else return vshrq_n_s16(a, n);
  }
  static Reg Add32(Reg a, Reg b) { return FromS32(vaddq_s32(S32(a), S32(b))); }
  template <int n> static Reg Sar32(Reg a) {
    if constexpr (n == 0) return a;
    else return FromS32(vshrq_n_s32(S32(a), n));
  }
  // 16 x 16 -> 32-bit products, adjacent pairs summed (wrapping like the x86 form).
  static Reg Madd(Reg a, Reg b) {
    const int32x4_t lo = vmull_s16(vget_low_s16(a), vget_low_s16(b));
    const int32x4_t hi = vmull_high_s16(a, b);
    return FromS32(vpaddq_s32(lo, hi));
  }
  static Reg DotAdd(Reg acc, Reg a, Reg b) { return Add32(acc, Madd(a, b)); }  // acc + Madd(a, b)
  static Reg Sub8(Reg a, Reg b) { return FromU8(vsubq_u8(U8(a), U8(b))); }
  // Signed 16 -> unsigned 8, saturated: 8 bytes of a, then 8 of b.
  static Reg PackU8(Reg a, Reg b) { return FromU8(vcombine_u8(vqmovun_s16(a), vqmovun_s16(b))); }
  static Reg ZipLo8(Reg a, Reg b) { return FromU8(vzip1q_u8(U8(a), U8(b))); }
  static Reg ZipHi8(Reg a, Reg b) { return FromU8(vzip2q_u8(U8(a), U8(b))); }
  static Reg ZipLo16(Reg a, Reg b) { return vzip1q_s16(a, b); }
  static Reg ZipHi16(Reg a, Reg b) { return vzip2q_s16(a, b); }
  static int First(Reg a) { return vgetq_lane_s32(S32(a), 0); }  // low 32 bits

  // Two vectors' elements interleaved, a0 b0 a1 b1 ..., as two vectors at p.
  static void StoreZip8(uint8_t* p, Reg a, Reg b) {
    uint8x16x2_t z;
    z.val[0] = U8(a);
    z.val[1] = U8(b);
    vst2q_u8(p, z);
  }
  static void StoreZip16(uint8_t* p, Reg a, Reg b) {
    Store(p, vzip1q_s16(a, b));  // byte stores: p need not be 2-byte aligned
    Store(p + 16, vzip2q_s16(a, b));
  }
};

}  // namespace
}  // namespace lumoconv2

#endif
