// AVX2 luma-segment curves by integer arithmetic (see layered_filters_linear.h):
// the shared body on 256-bit registers, 8 pixels per step, the luma index on
// bytes, the curves in 16-bit lanes; and the fixed darken of type 14.
#include "common/cpu.h"
#include "engine/layered_filters_linear.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include <type_traits>

namespace lumoconv2 {

#define LC_REG __m256i
#define LC_V(op) _mm256_##op
#define LC_SI(op) _mm256_##op##_si256
#define LC_SET64(x) _mm256_set1_epi64x(x)
#define LC_HALVES(x) _mm256_broadcastsi128_si256(x)
#define LC_KEEP(y, f, mask) _mm256_blendv_epi8(y, f, mask)
#define LC_STEP 8
#define LC_ENTRY(name) name##_avx2
#include "engine/layered_filters_linear_body.h"

void DarkenFixed_avx2(uint8_t* frame, const uint8_t* mask, std::size_t pixels) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ones = _mm256_set1_epi8(-1);
  for (std::size_t i = 0; i < pixels; i += 8) {
    __m256i* p = reinterpret_cast<__m256i*>(frame + i * 4);
    const __m256i f = _mm256_loadu_si256(p);
    const __m256i im = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + i * 4)), ones);
    const __m256i lo = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(f, zero), _mm256_unpacklo_epi8(im, zero)), 8);
    const __m256i hi = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(f, zero), _mm256_unpackhi_epi8(im, zero)), 8);
    _mm256_storeu_si256(p, _mm256_packus_epi16(lo, hi));
  }
}

}  // namespace lumoconv2

#endif
