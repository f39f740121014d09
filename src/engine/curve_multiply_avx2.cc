// AVX2 curve-only run: 8 pixels per step, one vpgatherdd per channel from the
// 32-bit curve words, merged with the pixels' alpha.
#include "common/cpu.h"
#include "engine/curve_multiply.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

namespace lumoconv2 {

// The three gathered words are ORed together without shifting, so each curve word must already
// hold its result in its own byte position with the other bits clear.
void CurveOnlyRun_avx2(uint8_t* pixels, std::size_t count) {
  const CurveWords& w = CurveMultiplyWords();
  const __m256i byteMask = _mm256_set1_epi32(255);
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xff000000u));
  const int* blue = reinterpret_cast<const int*>(w.blue);
  const int* green = reinterpret_cast<const int*>(w.green);
  const int* red = reinterpret_cast<const int*>(w.red);
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i* at = reinterpret_cast<__m256i*>(pixels + i * 4);
    const __m256i px = _mm256_loadu_si256(at);
    const __m256i b = _mm256_i32gather_epi32(blue, _mm256_and_si256(px, byteMask), 4);
    // The shift brings green down to the low byte; the mask then drops the red and alpha bits that
    // came along, keeping every index in 0..255.
    const __m256i g = _mm256_i32gather_epi32(green, _mm256_and_si256(_mm256_srli_epi32(px, 8), byteMask), 4);
    const __m256i r = _mm256_i32gather_epi32(red, _mm256_and_si256(_mm256_srli_epi32(px, 16), byteMask), 4);
    const __m256i out = _mm256_or_si256(_mm256_or_si256(b, g), _mm256_or_si256(r, _mm256_and_si256(px, alphaMask)));
    _mm256_storeu_si256(at, out);
  }
  // Takes the last 0 to 7 pixels: with count 19, two vector steps cover 16 and this loop does 3.
  for (; i < count; ++i) CurveOnlyPixel(pixels + i * 4);
}

}  // namespace lumoconv2
#endif
