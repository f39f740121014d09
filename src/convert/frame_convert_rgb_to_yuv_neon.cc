// 4-byte RGB -> Y'CbCr rows, Advanced SIMD: 16 pixels per step (bodies in
// frame_convert_rgb_to_yuv_simd.h).
#include "common/cpu.h"

#if LUMOCONV2_ARCH_ARM64
#include <arm_neon.h>

#include "convert/frame_convert_rgb_to_yuv_simd.h"
#include "convert/lanes_neon.h"

namespace lumoconv2::frame {
namespace {

struct Neon : NeonLanes {
  static constexpr std::ptrdiff_t kChunk = 16;
  // Both packs saturate, so an out-of-range sum stays at the limit instead of wrapping.
  static Reg PackLuma(Reg r0, Reg r1) { return vcombine_s16(vqmovn_s32(S32(r0)), vqmovn_s32(S32(r1))); }
  // The unsigned narrowing clamps to 0..255: -3 becomes 0 and 260 becomes 255.
  static void StoreLuma(uint8_t* y, Reg p0, Reg p1) { vst1q_u8(y, vcombine_u8(vqmovun_s16(p0), vqmovun_s16(p1))); }
  // Gives a0+a1, a2+a3, b0+b1, b2+b3, already in pixel order, so the stores need no permute.
  static Reg PairSum(Reg a, Reg b) { return FromS32(vpaddq_s32(S32(a), S32(b))); }
  // Writes 8 bytes, one per pixel pair.
  static void StoreChroma(uint8_t* c, Reg e0, Reg e1) { vst1_u8(c, vqmovun_s16(PackLuma(e0, e1))); }
};

}  // namespace

extern const RgbToYuvRows kRgbToYuvRowsNeon = LUMOCONV2_RGB_TO_YUV_ROWS(Neon);

}  // namespace lumoconv2::frame

#endif
