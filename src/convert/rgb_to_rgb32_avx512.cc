// Packed RGB to RGB32, AVX-512: 32 words or 64 RGB24 pixels per step.
#include "common/cpu.h"
#include "convert/rgb_to_rgb32.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

namespace lumoconv2 {

namespace {

// 32 words -> 32 pixels B, G, R, 0 (quadwords reordered so the in-lane
// unpacks come out in pixel order).
template <int GreenBits>
int64_t WordsRun_avx512(const uint8_t* src, uint8_t* dst, int64_t n) {
  const __m512i maskB = _mm512_set1_epi16(0x00F8), maskG = _mm512_set1_epi16(GreenBits == 5 ? 0xF800 : 0xFC00);
  const __m512i order = _mm512_setr_epi64(0, 4, 1, 5, 2, 6, 3, 7);
  const int64_t steps = n / 32;
  for (int64_t i = 0; i < steps; ++i) {
    const __m512i w = _mm512_permutexvar_epi64(order, _mm512_loadu_si512(src + 64 * i));
    const __m512i g = _mm512_and_si512(GreenBits == 5 ? _mm512_slli_epi16(w, 6) : _mm512_slli_epi16(w, 5), maskG);
    const __m512i bg = _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi16(w, 3), maskB), g);
    const __m512i r = _mm512_and_si512(GreenBits == 5 ? _mm512_srli_epi16(w, 7) : _mm512_srli_epi16(w, 8), maskB);
    _mm512_storeu_si512(dst + 128 * i, _mm512_unpacklo_epi16(bg, r));
    _mm512_storeu_si512(dst + 128 * i + 64, _mm512_unpackhi_epi16(bg, r));
  }
  return steps * 32;
}

// RGB24: each 16 pixels spread from one 64-byte load by one byte permute that
// merges into a vector of A = 255. Byte k of a 16-pixel output takes source
// byte 3 (k / 4) + k % 4 + the pixels' offset in the load (the A bytes,
// k % 4 == 3, are masked off).
struct SpreadIndices {
  int8_t at0[64], at16[64];  // pixels at bytes 0.. / 16.. of the load
};
constexpr SpreadIndices MakeSpreadIndices() {
  SpreadIndices t{};
  for (int k = 0; k < 64; ++k) {
    const int from = 3 * (k / 4) + (k % 4 == 3 ? 0 : k % 4);
    t.at0[k] = static_cast<int8_t>(from);
    t.at16[k] = static_cast<int8_t>(from + 16);
  }
  return t;
}
alignas(64) constexpr SpreadIndices kSpread = MakeSpreadIndices();

int64_t Rgb24Run_avx512(const uint8_t* src, uint8_t* dst, int64_t n) {
  const __m512i at0 = _mm512_load_si512(kSpread.at0), at16 = _mm512_load_si512(kSpread.at16);
  const __m512i alpha = _mm512_set1_epi8(static_cast<char>(0xFF));
  constexpr __mmask64 kColour = 0x7777777777777777ull;  // every byte but A
  const int64_t steps = n / 64;
  for (int64_t i = 0; i < steps; ++i) {
    const uint8_t* s = src + 192 * i;
    uint8_t* d = dst + 256 * i;
    // Loads at bytes 0, 48, 96 and, so as not to pass the step's 192 bytes, 128.
    const __m512i v0 = _mm512_loadu_si512(s), v1 = _mm512_loadu_si512(s + 48);
    const __m512i v2 = _mm512_loadu_si512(s + 96), v3 = _mm512_loadu_si512(s + 128);
    _mm512_storeu_si512(d, _mm512_mask_permutexvar_epi8(alpha, kColour, at0, v0));
    _mm512_storeu_si512(d + 64, _mm512_mask_permutexvar_epi8(alpha, kColour, at0, v1));
    _mm512_storeu_si512(d + 128, _mm512_mask_permutexvar_epi8(alpha, kColour, at0, v2));
    _mm512_storeu_si512(d + 192, _mm512_mask_permutexvar_epi8(alpha, kColour, at16, v3));
  }
  return steps * 64;
}

}  // namespace

int64_t Rgb555ToRgb32Run_avx512(const uint8_t* src, uint8_t* dst, int64_t n) {
  return WordsRun_avx512<5>(src, dst, n);
}
int64_t Rgb565ToRgb32Run_avx512(const uint8_t* src, uint8_t* dst, int64_t n) {
  return WordsRun_avx512<6>(src, dst, n);
}
int64_t Rgb24ToRgb32Run_avx512(const uint8_t* src, uint8_t* dst, int64_t n) { return Rgb24Run_avx512(src, dst, n); }

}  // namespace lumoconv2

#endif
