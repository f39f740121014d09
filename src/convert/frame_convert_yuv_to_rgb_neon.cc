// Y'CbCr -> 4-byte RGB rows, Advanced SIMD: 16 pixels per step (body in
// frame_convert_yuv_to_rgb_simd.h).
#include "common/cpu.h"

#if LUMOCONV2_ARCH_ARM64
#include <arm_neon.h>

#include "convert/frame_convert_yuv_to_rgb_simd.h"
#include "convert/lanes_neon.h"

namespace lumoconv2::frame {
namespace {

struct Neon : NeonLanes {
  static constexpr std::ptrdiff_t kPixels = 16;
  // The widening multiplies give 32-bit products, and keeping the odd 16-bit elements leaves their
  // high halves in lane order: 0xeb00 * 0x4000 gives 0x3ac0.
  static Reg MulHiU(Reg a, Reg b) {
    const uint32x4_t lo = vmull_u16(vget_low_u16(U16(a)), vget_low_u16(U16(b)));
    const uint32x4_t hi = vmull_high_u16(U16(a), U16(b));
    return FromU16(vuzp2q_u16(vreinterpretq_u16_u32(lo), vreinterpretq_u16_u32(hi)));
  }
  // Lanes are read as signed and clamped to 0..255, so -5 becomes 0 and 300 becomes 255; a fills
  // bytes 0-7, b bytes 8-15.
  static Reg PackUs(Reg a, Reg b) { return FromU8(vcombine_u8(vqmovun_s16(a), vqmovun_s16(b))); }
  static Reg Zip8Lo(Reg a, Reg b) { return FromU8(vzip1q_u8(U8(a), U8(b))); }
  static Reg Zip8Hi(Reg a, Reg b) { return FromU8(vzip2q_u8(U8(a), U8(b))); }
  static Reg Zip32Lo(Reg a, Reg b) { return FromS32(vzip1q_s32(S32(a), S32(b))); }
  static Reg Zip32Hi(Reg a, Reg b) { return FromS32(vzip2q_s32(S32(a), S32(b))); }
  // Reads exactly 8 bytes. A sample of 200 becomes 51200, which Row turns into 256 * (200 - 128) =
  // 18432 by subtracting its bias.
  static Reg LoadHalfShifted(const uint8_t* c) { return FromU16(vshll_n_u8(vld1_u8(c), 8)); }
  static void LoadHalves(const uint8_t* p, Reg* lo, Reg* hi) {
    const Reg a = Load(p), b = Load(p + 16);
    *lo = FromU16(vuzp1q_u16(U16(a), U16(b)));
    *hi = FromU16(vuzp2q_u16(U16(a), U16(b)));
  }
  // A register is a single 128-bit lane, so the interleaved groups are already in pixel order and
  // need no permutation.
  static void StorePixels(uint8_t* dst, Reg o0, Reg o1, Reg o2, Reg o3) {
    Store(dst, o0);
    Store(dst + 16, o1);
    Store(dst + 32, o2);
    Store(dst + 48, o3);
  }
};

}  // namespace

extern const YuvToRgbRows kYuvToRgbRowsNeon = LUMOCONV2_YUV_TO_RGB_ROWS(Neon);

}  // namespace lumoconv2::frame

#endif
