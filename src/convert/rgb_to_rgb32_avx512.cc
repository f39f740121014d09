// RGB24 to RGB32, AVX-512: 64 pixels per step, each 16 pixels spread from
// one 64-byte load by one byte permute that merges into a vector of A = 255.
#include "common/cpu.h"
#include "convert/rgb_to_rgb32.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

namespace lumoconv2 {

namespace {

// Byte k of a 16-pixel output takes source byte 3 (k / 4) + k % 4 + offset
// (the A bytes, k % 4 == 3, are masked off).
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

int64_t Rgb24ToRgb32Run_avx512(const uint8_t* src, uint8_t* dst, int64_t n) { return Rgb24Run_avx512(src, dst, n); }

}  // namespace lumoconv2

#endif
