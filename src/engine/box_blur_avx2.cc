// AVX2 row steps of the box blur: column sums 16 columns per step; window sums
// 16 columns per step (prefix sum of the column differences across both
// 128-bit halves), divided by the high half of a 32 x 32 product.
#include "common/cpu.h"
#include "engine/box_blur.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

namespace lumoconv2 {

namespace {

inline __m256i Widen16(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

void AddRow_avx2(uint16_t* columns, const uint8_t* row, int width) {
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    __m256i* c = reinterpret_cast<__m256i*>(columns + x);
    _mm256_storeu_si256(c, _mm256_add_epi16(_mm256_loadu_si256(c), Widen16(row + x)));
  }
  AddRowFrom_c(columns, row, width, x);
}

void SlideRows_avx2(uint16_t* columns, const uint8_t* entering, const uint8_t* leaving, int width) {
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    __m256i* c = reinterpret_cast<__m256i*>(columns + x);
    const __m256i sum = _mm256_add_epi16(_mm256_loadu_si256(c), Widen16(entering + x));
    _mm256_storeu_si256(c, _mm256_sub_epi16(sum, Widen16(leaving + x)));
  }
  SlideRowsFrom_c(columns, entering, leaving, width, x);
}

// Inclusive prefix sum of eight 32-bit lanes.
inline __m256i PrefixSum8(__m256i v) {
  v = _mm256_add_epi32(v, _mm256_slli_si256(v, 4));
  v = _mm256_add_epi32(v, _mm256_slli_si256(v, 8));
  // The upper half also needs the total of the lower half.
  return _mm256_add_epi32(v, _mm256_permute2x128_si256(_mm256_shuffle_epi32(v, 0xFF), v, 0x08));
}

inline __m256i Means8(__m256i sums, __m256i reciprocal, __m256i highDwords) {
  const __m256i even = _mm256_mul_epu32(sums, reciprocal);
  const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(sums, 32), reciprocal);
  return _mm256_or_si256(_mm256_srli_epi64(even, 32), _mm256_and_si256(odd, highDwords));
}

void RowMeans_avx2(uint8_t* out, const uint16_t* columns, int width, int n, uint32_t reciprocal) {
  const int h = n / 2;
  uint32_t sum = FirstWindowSum(columns, n);
  out[h] = BoxMean(sum, reciprocal);
  const __m256i m = _mm256_set1_epi32(static_cast<int>(reciprocal));
  const __m256i highDwords = _mm256_set_epi32(-1, 0, -1, 0, -1, 0, -1, 0);
  const __m256i last = _mm256_set1_epi32(7);
  __m256i carry = _mm256_set1_epi32(static_cast<int>(sum));
  int x = h + 1;
  for (; x + 16 <= width - h; x += 16) {
    // Differences of entering and leaving column sums: |d| <= n * 255 < 2^15.
    const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + x + h));
    const __m256i leave = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + x - h - 1));
    const __m256i d = _mm256_sub_epi16(in, leave);
    // The prefix sums and their totals do not depend on the running sum, which
    // then takes one addition per 8 columns.
    const __m256i pLo = PrefixSum8(_mm256_cvtepi16_epi32(_mm256_castsi256_si128(d)));
    const __m256i pHi = PrefixSum8(_mm256_cvtepi16_epi32(_mm256_extracti128_si256(d, 1)));
    const __m256i sLo = _mm256_add_epi32(pLo, carry);
    carry = _mm256_add_epi32(carry, _mm256_permutevar8x32_epi32(pLo, last));
    const __m256i sHi = _mm256_add_epi32(pHi, carry);
    carry = _mm256_add_epi32(carry, _mm256_permutevar8x32_epi32(pHi, last));
    const __m256i words = _mm256_permute4x64_epi64(
        _mm256_packs_epi32(Means8(sLo, m, highDwords), Means8(sHi, m, highDwords)), 0xD8);
    const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), bytes);
  }
  sum = static_cast<uint32_t>(_mm256_cvtsi256_si32(carry));
  RowMeansFrom_c(out, columns, width, n, reciprocal, x, sum);
}

}  // namespace

const BoxBlurRowOps kBoxBlurRowOps_avx2 = {AddRow_avx2, SlideRows_avx2, RowMeans_avx2};

void BoxBlurPlane_avx2(uint8_t* plane, int width, int height, int n, uint8_t* work, const BoxBlurRowHooks* hooks) {
  RunBoxBlur(kBoxBlurRowOps_avx2, plane, width, height, n, work, hooks);
}

}  // namespace lumoconv2
#endif
