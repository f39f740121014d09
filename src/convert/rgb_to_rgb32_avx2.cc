// Packed RGB to RGB32, AVX2: 16 words or 32 RGB24 pixels per step.
#include "common/cpu.h"
#include "convert/rgb_to_rgb32.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

namespace lumoconv2 {

namespace {

// 16 words -> 16 pixels B, G, R, 0 (quarters reordered so the in-lane unpacks
// come out in pixel order).
template <int GreenBits>
int64_t WordsRun_avx2(const uint8_t* src, uint8_t* dst, int64_t n) {
  const __m256i maskB = _mm256_set1_epi16(0x00F8), maskG = _mm256_set1_epi16(GreenBits == 5 ? 0xF800 : 0xFC00);
  const int64_t steps = n / 16;
  for (int64_t i = 0; i < steps; ++i) {
    const __m256i w = _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32 * i)),
                                               _MM_SHUFFLE(3, 1, 2, 0));
    const __m256i g = _mm256_and_si256(GreenBits == 5 ? _mm256_slli_epi16(w, 6) : _mm256_slli_epi16(w, 5), maskG);
    const __m256i bg = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(w, 3), maskB), g);
    const __m256i r = _mm256_and_si256(GreenBits == 5 ? _mm256_srli_epi16(w, 7) : _mm256_srli_epi16(w, 8), maskB);
    __m256i* d = reinterpret_cast<__m256i*>(dst + 64 * i);
    _mm256_storeu_si256(d, _mm256_unpacklo_epi16(bg, r));
    _mm256_storeu_si256(d + 1, _mm256_unpackhi_epi16(bg, r));
  }
  return steps * 16;
}

// 32 pixels per step: lane 0 of vector k from bytes 24k.., lane 1 from 24k+8..
// (pixels at its bytes 4..15), so no load passes the step's 96 bytes.
int64_t Rgb24Run_avx2(const uint8_t* src, uint8_t* dst, int64_t n) {
  constexpr char z = -128;
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, z, 3, 4, 5, z, 6, 7, 8, z, 9, 10, 11, z,  //
                                          4, 5, 6, z, 7, 8, 9, z, 10, 11, 12, z, 13, 14, 15, z);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
  const int64_t steps = n / 32;
  for (int64_t i = 0; i < steps; ++i) {
    const uint8_t* s = src + 96 * i;
    __m256i* d = reinterpret_cast<__m256i*>(dst + 128 * i);
    for (int k = 0; k < 4; ++k) {
      const __m256i v = _mm256_inserti128_si256(
          _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 24 * k))),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 24 * k + 8)), 1);
      _mm256_storeu_si256(d + k, _mm256_or_si256(_mm256_shuffle_epi8(v, spread), alpha));
    }
  }
  return steps * 32;
}

}  // namespace

int64_t Rgb555ToRgb32Run_avx2(const uint8_t* src, uint8_t* dst, int64_t n) { return WordsRun_avx2<5>(src, dst, n); }
int64_t Rgb565ToRgb32Run_avx2(const uint8_t* src, uint8_t* dst, int64_t n) { return WordsRun_avx2<6>(src, dst, n); }
int64_t Rgb24ToRgb32Run_avx2(const uint8_t* src, uint8_t* dst, int64_t n) { return Rgb24Run_avx2(src, dst, n); }

}  // namespace lumoconv2

#endif
