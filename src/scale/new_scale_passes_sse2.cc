// 4 bytes per pixel, SSE2: 4 positions x 4 lines per step, blended in 16 bits
// and transposed in registers.
#include "common/cpu.h"
#include "scale/new_scale_passes.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

namespace lumoconv2 {

namespace {

// (p * a + q * b) >> 6 on 4 pixels (16 bytes); a + b <= 64, so 16 bits suffice.
inline __m128i Blend4(const uint8_t* ps, const uint8_t* qs, uint16_t wa, uint16_t wb) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ps));
  const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(qs));
  const __m128i a = _mm_set1_epi16(static_cast<short>(wa)), b = _mm_set1_epi16(static_cast<short>(wb));
  const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), a),
                                   _mm_mullo_epi16(_mm_unpacklo_epi8(q, zero), b));
  const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), a),
                                   _mm_mullo_epi16(_mm_unpackhi_epi8(q, zero), b));
  return _mm_packus_epi16(_mm_srli_epi16(lo, 6), _mm_srli_epi16(hi, 6));
}

}  // namespace

void ScaleLines4_sse2(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                      unsigned lines, unsigned run, uint8_t* out, std::size_t outStride) {
  for (unsigned t = 0; t < run; t += 4) {
    const std::size_t off = std::size_t{t} * 4;
    uint8_t* o = out + std::size_t{t} * outStride;
    for (unsigned k = 0; k < lines; k += 4, o += 16) {
      const __m128i r0 = Blend4(p[k] + off, q[k] + off, a[k], b[k]);
      const __m128i r1 = Blend4(p[k + 1] + off, q[k + 1] + off, a[k + 1], b[k + 1]);
      const __m128i r2 = Blend4(p[k + 2] + off, q[k + 2] + off, a[k + 2], b[k + 2]);
      const __m128i r3 = Blend4(p[k + 3] + off, q[k + 3] + off, a[k + 3], b[k + 3]);
      // r_m holds line k + m at positions t..t+3; output m gathers position t + m of the 4 lines.
      const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
      const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi64(t0, t1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + outStride), _mm_unpackhi_epi64(t0, t1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * outStride), _mm_unpacklo_epi64(t2, t3));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 3 * outStride), _mm_unpackhi_epi64(t2, t3));
    }
  }
}

}  // namespace lumoconv2

#endif
