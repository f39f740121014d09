// RGB layout rows, AVX2: 8 pixels per step. A 3-byte side moves its 24 bytes
// with masked loads and stores (nothing outside them is touched) and a dword
// permutation that gives each 128-bit lane 4 pixels; one in-lane byte shuffle
// per step does the rest.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include "convert/frame_convert_rgb_shuffle.h"

namespace lumoconv2::frame {

void ShuffleRow_avx2(uint8_t* dst, const uint8_t* src, std::ptrdiff_t count, const ByteShuffle& s) {
  alignas(32) int8_t mask[32], alpha[32];
  for (int j = 0; j < 32; ++j) {
    const int lane = j & 15, p = lane / s.dstBytes, i = lane % s.dstBytes;
    const bool used = p < 4;  // a 3-byte output fills 12 bytes of a lane
    mask[j] = static_cast<int8_t>(used && s.from[i] >= 0 ? p * s.srcBytes + s.from[i] : -128);
    alpha[j] = static_cast<int8_t>(used && s.from[i] < 0 ? -1 : 0);
  }
  const __m256i m = _mm256_load_si256(reinterpret_cast<const __m256i*>(mask));
  const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(alpha));
  const __m256i six = _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0, 0);
  const __m256i spread = _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0), gather = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  std::ptrdiff_t x = 0;
  for (; x + 8 <= count; x += 8) {
    __m256i v;
    if (s.srcBytes == 3)
      v = _mm256_permutevar8x32_epi32(_mm256_maskload_epi32(reinterpret_cast<const int*>(src + 3 * x), six), spread);
    else
      v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * x));
    v = _mm256_or_si256(_mm256_shuffle_epi8(v, m), a);
    if (s.dstBytes == 3)
      _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + 3 * x), six, _mm256_permutevar8x32_epi32(v, gather));
    else
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * x), v);
  }
  ShuffleRange(dst, src, x, count, s);
}

}  // namespace lumoconv2::frame

#endif
