// AVX2 tone ramp: the two mixes of 8 pixels per step in 16-bit lanes, then one
// gather of the output words by mix pair.
#include "common/cpu.h"
#include "engine/tone_ramp.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

namespace lumoconv2 {

void ToneRampRun_avx2(uint8_t* frame, const uint8_t* mask, std::size_t count, bool opaque) {
  const int* pairs = reinterpret_cast<const int*>(ToneRampPairWords());
  const __m256i blueRed = _mm256_set1_epi32(0x00FF00FF);
  const __m256i w80 = _mm256_set1_epi16(80), w48 = _mm256_set1_epi16(48);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i lowWord = _mm256_set1_epi32(0xFFFF);
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i* p = reinterpret_cast<__m256i*>(frame + i * 4);
    const __m256i raw = _mm256_loadu_si256(p);
    const __m256i px = _mm256_and_si256(raw, blueRed);
    const __m256i mk = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + i * 4)), blueRed);
    // (80 * ((m * c) >> 8) + 48 * c) >> 7 per B/R word; every term stays below 2^15.
    const __m256i scaled = _mm256_srli_epi16(_mm256_mullo_epi16(px, mk), 8);
    const __m256i x =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(scaled, w80), _mm256_mullo_epi16(px, w48)), 7);
    // blueMix + 256 * redMix from the pixel's two words.
    const __m256i index = _mm256_or_si256(_mm256_and_si256(x, lowWord), _mm256_srli_epi32(x, 8));
    const __m256i words = _mm256_i32gather_epi32(pairs, index, 4);
    const __m256i a = opaque ? alpha : _mm256_and_si256(raw, alpha);
    _mm256_storeu_si256(p, _mm256_or_si256(words, a));
  }
  ToneRampRun_c(frame + i * 4, mask + i * 4, count - i, opaque);
}

}  // namespace lumoconv2
#endif
