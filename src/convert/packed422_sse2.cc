// Packed 4:2:2 <-> YV12, SSE2 implementations: 16 pixels per step (bodies in
// packed422_simd.h).
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include "convert/packed422.h"
#include "convert/packed422_simd.h"

namespace lumoconv2::yuv {
namespace {

struct Sse2 {
  using Reg = __m128i;
  static constexpr std::ptrdiff_t kPixels = 16;

  static Reg Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const Reg*>(p)); }
  static void Store(uint8_t* p, Reg r) { _mm_storeu_si128(reinterpret_cast<Reg*>(p), r); }
  static Reg Set16(int x) { return _mm_set1_epi16(static_cast<short>(x)); }
  static Reg And(Reg a, Reg b) { return _mm_and_si128(a, b); }
  static Reg Shr8(Reg a) { return _mm_srli_epi16(a, 8); }
  static Reg AvgU8(Reg a, Reg b) { return _mm_avg_epu8(a, b); }

  static Reg PackInOrder(Reg a, Reg b) { return _mm_packus_epi16(a, b); }
  static void StoreHalf(uint8_t* p, Reg r) { _mm_storel_epi64(reinterpret_cast<Reg*>(p), r); }
  static Reg LoadInterleaved(const uint8_t* u, const uint8_t* v) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const Reg*>(u)),
                             _mm_loadl_epi64(reinterpret_cast<const Reg*>(v)));
  }
  static void StoreInterleaved(uint8_t* p, Reg a, Reg b) {
    Store(p, _mm_unpacklo_epi8(a, b));
    Store(p + 16, _mm_unpackhi_epi8(a, b));
  }
};

}  // namespace

LUMOCONV2_PACKED422_KERNELS(sse2, Sse2)

}  // namespace lumoconv2::yuv

#endif
