// Packed 4:2:2 <-> YV12, SSE2 implementations: 16 pixels per step (bodies in
// packed422_simd.h).
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include "convert/lanes_sse2.h"
#include "convert/packed422.h"
#include "convert/packed422_simd.h"

namespace lumoconv2::yuv {
namespace {

// Fits SSE2 registers to the shared 4:2:2 row templates, which the macro below instantiates as
// four kernels.
struct Sse2 : Sse2Lanes {
  static constexpr std::ptrdiff_t kPixels = 16;

  // Lanes are read as signed and clamped to 0..255; the templates' mask or logical shift keeps
  // them in range, so nothing is clamped.
  static Reg PackInOrder(Reg a, Reg b) { return _mm_packus_epi16(a, b); }
  static void StoreHalf(uint8_t* p, Reg r) { _mm_storel_epi64(reinterpret_cast<Reg*>(p), r); }
  static Reg LoadInterleaved(const uint8_t* u, const uint8_t* v) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const Reg*>(u)),
                             _mm_loadl_epi64(reinterpret_cast<const Reg*>(v)));
  }
};

}  // namespace

LUMOCONV2_PACKED422_KERNELS(sse2, Sse2)

}  // namespace lumoconv2::yuv

#endif
