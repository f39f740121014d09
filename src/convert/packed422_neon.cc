// Packed 4:2:2 <-> YV12, Advanced SIMD implementations: 16 pixels per step
// (bodies in packed422_simd.h).
#include "common/cpu.h"

#if LUMOCONV2_ARCH_ARM64
#include <arm_neon.h>

#include "convert/lanes_neon.h"
#include "convert/packed422.h"
#include "convert/packed422_simd.h"

namespace lumoconv2::yuv {
namespace {

// Supplies the NEON side of the 4:2:2 row templates: how lanes are narrowed, half-stored and
// interleaved, from which the macro below builds four kernels.
struct Neon : NeonLanes {
  static constexpr std::ptrdiff_t kPixels = 16;
  // The narrowing saturates, but the templates pass lanes of 0..255, so values survive unchanged.
  static Reg PackInOrder(Reg a, Reg b) { return FromU8(vcombine_u8(vqmovun_s16(a), vqmovun_s16(b))); }
  static void StoreHalf(uint8_t* p, Reg r) { vst1_u8(p, vget_low_u8(U8(r))); }
  static Reg LoadInterleaved(const uint8_t* u, const uint8_t* v) {
    const uint8x8x2_t z = vzip_u8(vld1_u8(u), vld1_u8(v));
    return FromU8(vcombine_u8(z.val[0], z.val[1]));
  }
};

}  // namespace

LUMOCONV2_PACKED422_KERNELS(neon, Neon)

}  // namespace lumoconv2::yuv

#endif
