// Packed 4:2:2 <-> YV12, AVX2 implementations: 32 pixels per step (bodies in
// packed422_simd.h); the in-lane packs and unpacks are put back in pixel order
// by lane permutes.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include "convert/lanes_avx2.h"
#include "convert/packed422.h"
#include "convert/packed422_simd.h"

namespace lumoconv2::yuv {
namespace {

struct Avx2 : Avx2Lanes {
  static constexpr std::ptrdiff_t kPixels = 32;

  static Reg PackInOrder(Reg a, Reg b) { return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xd8); }
  static void StoreHalf(uint8_t* p, Reg r) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(r));
  }
  static Reg LoadInterleaved(const uint8_t* u, const uint8_t* v) {
    const __m128i ub = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
    return _mm256_setr_m128i(_mm_unpacklo_epi8(ub, vb), _mm_unpackhi_epi8(ub, vb));
  }
};

}  // namespace

LUMOCONV2_PACKED422_KERNELS(avx2, Avx2)

}  // namespace lumoconv2::yuv

#endif
