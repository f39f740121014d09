// Plane rows, AVX2. Horizontal: 32 columns per step; 8 tap pairs per gather of
// 32-bit words at s + index[x] (2 bytes beyond the pair are read, so the last
// row takes the scalar model), weighted with (1024 - f, f) by a 32-bit
// multiply-add. Vertical: 32 columns per step as a + ((2 (b - a) * 32 f) >> 16).
#include "common/cpu.h"
#include "scale/plane_resize.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

namespace lumoconv2 {

namespace {

// 8 columns as 32-bit results.
inline __m256i Horizontal8(const uint8_t* s, const int32_t* index, const int32_t* fraction) {
  const __m256i idx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(index));
  const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(s), idx, 1);
  // Bytes 0 and 1 of each word to 16-bit lanes 0 and 1.
  const __m256i spread = _mm256_setr_epi8(0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1,  //
                                          0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1);
  const __m256i pairs = _mm256_shuffle_epi8(words, spread);
  const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fraction));
  const __m256i w = _mm256_or_si256(_mm256_slli_epi32(f, 16), _mm256_sub_epi32(_mm256_set1_epi32(1024), f));
  return _mm256_srai_epi32(_mm256_madd_epi16(pairs, w), 10);
}

}  // namespace

void PlaneRowH_avx2(const uint8_t* s, int sw, uint8_t* m, const int32_t* index, const int32_t* fraction, int count,
                    bool last) {
  if (last || sw < 2) return PlaneRowH_c(s, sw, m, index, fraction, count, last);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int x = 0;
  for (; x + 32 <= count; x += 32) {
    const __m256i a = Horizontal8(s, index + x, fraction + x), b = Horizontal8(s, index + x + 8, fraction + x + 8);
    const __m256i c = Horizontal8(s, index + x + 16, fraction + x + 16);
    const __m256i d = Horizontal8(s, index + x + 24, fraction + x + 24);
    // Packing works per 128-bit half; the permute restores column order.
    const __m256i v = _mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(m + x), _mm256_permutevar8x32_epi32(v, order));
  }
  PlaneRowH_c(s, sw, m + x, index + x, fraction + x, count - x, last);
}

void PlaneRowV_avx2(const uint8_t* r0, const uint8_t* r1, int32_t f, uint8_t* d, int n) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i w = _mm256_set1_epi16(static_cast<short>(f * 32));
  int x = 0;
  for (; x + 32 <= n; x += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0 + x));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r1 + x));
    const __m256i alo = _mm256_unpacklo_epi8(a, zero), ahi = _mm256_unpackhi_epi8(a, zero);
    const __m256i dlo = _mm256_sub_epi16(_mm256_unpacklo_epi8(b, zero), alo);
    const __m256i dhi = _mm256_sub_epi16(_mm256_unpackhi_epi8(b, zero), ahi);
    const __m256i lo = _mm256_add_epi16(alo, _mm256_mulhi_epi16(_mm256_add_epi16(dlo, dlo), w));
    const __m256i hi = _mm256_add_epi16(ahi, _mm256_mulhi_epi16(_mm256_add_epi16(dhi, dhi), w));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), _mm256_packus_epi16(lo, hi));
  }
  PlaneRowV_c(r0 + x, r1 + x, f, d + x, n - x);
}

}  // namespace lumoconv2

#endif
