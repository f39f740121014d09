// Packed 4:2:2 <-> YV12, AVX2 implementations: 32 pixels per step (bodies in
// packed422_simd.h); the in-lane packs and unpacks are put back in pixel order
// by lane permutes.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include "convert/packed422.h"
#include "convert/packed422_simd.h"

namespace lumoconv2::yuv {
namespace {

struct Avx2 {
  using Reg = __m256i;
  static constexpr std::ptrdiff_t kPixels = 32;

  static Reg Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const Reg*>(p)); }
  static void Store(uint8_t* p, Reg r) { _mm256_storeu_si256(reinterpret_cast<Reg*>(p), r); }
  static Reg Set16(int x) { return _mm256_set1_epi16(static_cast<short>(x)); }
  static Reg And(Reg a, Reg b) { return _mm256_and_si256(a, b); }
  static Reg Shr8(Reg a) { return _mm256_srli_epi16(a, 8); }
  static Reg AvgU8(Reg a, Reg b) { return _mm256_avg_epu8(a, b); }

  static Reg PackInOrder(Reg a, Reg b) { return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xd8); }
  static void StoreHalf(uint8_t* p, Reg r) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(r));
  }
  static Reg LoadInterleaved(const uint8_t* u, const uint8_t* v) {
    const __m128i ub = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
    return _mm256_setr_m128i(_mm_unpacklo_epi8(ub, vb), _mm_unpackhi_epi8(ub, vb));
  }
  // The in-lane unpacks give bytes [0-15 | 32-47] and [16-31 | 48-63].
  static void StoreInterleaved(uint8_t* p, Reg a, Reg b) {
    const Reg lo = _mm256_unpacklo_epi8(a, b), hi = _mm256_unpackhi_epi8(a, b);
    Store(p, _mm256_permute2x128_si256(lo, hi, 0x20));
    Store(p + 32, _mm256_permute2x128_si256(lo, hi, 0x31));
  }
};

}  // namespace

LUMOCONV2_PACKED422_KERNELS(avx2, Avx2)

}  // namespace lumoconv2::yuv

#endif
