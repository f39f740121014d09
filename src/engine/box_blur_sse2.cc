// SSE2 row steps of the box blur: column sums 16 columns per step in 16-bit
// lanes; window sums 8 columns per step as a prefix sum of the column
// differences in 32-bit lanes, divided by the high half of a 32 x 32 product.
#include "common/cpu.h"
#include "engine/box_blur.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

namespace lumoconv2 {

namespace {

void AddRow_sse2(uint16_t* columns, const uint8_t* row, int width) {
  const __m128i zero = _mm_setzero_si128();
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    __m128i* c = reinterpret_cast<__m128i*>(columns + x);
    _mm_storeu_si128(c, _mm_add_epi16(_mm_loadu_si128(c), _mm_unpacklo_epi8(bytes, zero)));
    _mm_storeu_si128(c + 1, _mm_add_epi16(_mm_loadu_si128(c + 1), _mm_unpackhi_epi8(bytes, zero)));
  }
  AddRowFrom_c(columns, row, width, x);
}

void SlideRows_sse2(uint16_t* columns, const uint8_t* entering, const uint8_t* leaving, int width) {
  const __m128i zero = _mm_setzero_si128();
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entering + x));
    const __m128i out = _mm_loadu_si128(reinterpret_cast<const __m128i*>(leaving + x));
    __m128i* c = reinterpret_cast<__m128i*>(columns + x);
    const __m128i lo = _mm_sub_epi16(_mm_add_epi16(_mm_loadu_si128(c), _mm_unpacklo_epi8(in, zero)),
                                     _mm_unpacklo_epi8(out, zero));
    const __m128i hi = _mm_sub_epi16(_mm_add_epi16(_mm_loadu_si128(c + 1), _mm_unpackhi_epi8(in, zero)),
                                     _mm_unpackhi_epi8(out, zero));
    _mm_storeu_si128(c, lo);
    _mm_storeu_si128(c + 1, hi);
  }
  SlideRowsFrom_c(columns, entering, leaving, width, x);
}

// Inclusive prefix sum of four 32-bit lanes plus `carry` (the running sum in every lane).
inline __m128i PrefixSum4(__m128i v, __m128i carry) {
  v = _mm_add_epi32(v, _mm_slli_si128(v, 4));
  v = _mm_add_epi32(v, _mm_slli_si128(v, 8));
  return _mm_add_epi32(v, carry);
}

// (sum * reciprocal) >> 32 in each 32-bit lane.
inline __m128i Means4(__m128i sums, __m128i reciprocal, __m128i highDwords) {
  const __m128i even = _mm_mul_epu32(sums, reciprocal);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(sums, 32), reciprocal);
  return _mm_or_si128(_mm_srli_epi64(even, 32), _mm_and_si128(odd, highDwords));
}

void RowMeans_sse2(uint8_t* out, const uint16_t* columns, int width, int n, uint32_t reciprocal) {
  const int h = n / 2;
  uint32_t sum = FirstWindowSum(columns, n);
  out[h] = BoxMean(sum, reciprocal);
  const __m128i m = _mm_set1_epi32(static_cast<int>(reciprocal));
  const __m128i highDwords = _mm_set_epi32(-1, 0, -1, 0);
  __m128i carry = _mm_set1_epi32(static_cast<int>(sum));
  int x = h + 1;
  for (; x + 8 <= width - h; x += 8) {
    // Differences of entering and leaving column sums: |d| <= n * 255 < 2^15.
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + x + h));
    const __m128i leave = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + x - h - 1));
    const __m128i d = _mm_sub_epi16(in, leave);
    const __m128i dLo = _mm_srai_epi32(_mm_unpacklo_epi16(d, d), 16);
    const __m128i dHi = _mm_srai_epi32(_mm_unpackhi_epi16(d, d), 16);
    const __m128i sLo = PrefixSum4(dLo, carry);
    carry = _mm_shuffle_epi32(sLo, 0xFF);
    const __m128i sHi = PrefixSum4(dHi, carry);
    carry = _mm_shuffle_epi32(sHi, 0xFF);
    const __m128i q = _mm_packs_epi32(Means4(sLo, m, highDwords), Means4(sHi, m, highDwords));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(q, q));
  }
  sum = static_cast<uint32_t>(_mm_cvtsi128_si32(carry));
  RowMeansFrom_c(out, columns, width, n, reciprocal, x, sum);
}

}  // namespace

const BoxBlurRowOps kBoxBlurRowOps_sse2 = {AddRow_sse2, SlideRows_sse2, RowMeans_sse2};

void BoxBlurPlane_sse2(uint8_t* plane, int width, int height, int n, uint8_t* work, const BoxBlurRowHooks* hooks) {
  RunBoxBlur(kBoxBlurRowOps_sse2, plane, width, height, n, work, hooks);
}

}  // namespace lumoconv2
#endif
