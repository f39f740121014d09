// RGB565LE / RGB555LE rows <-> B,G,R,A, AVX-512: 32 pixels per step in 16-bit
// lanes, the rounded scalings by 255/31, 255/63 and back as the exact
// high-half products and shifts of frame_convert_rgb.h (WordScale). Two-table
// permutes of 16-bit lanes (VPERMT2W) and bytes (VPERMT2B) move between pixel
// order and channel vectors.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include "convert/frame_convert_rgb.h"

namespace lumoconv2::frame {
namespace {

// One of the word scalings of frame_convert_rgb.h.
template <const WordScale& s>
__m512i Scale(__m512i v) {
  const __m512i n = _mm512_add_epi16(_mm512_mullo_epi16(v, _mm512_set1_epi16(s.mul)), _mm512_set1_epi16(s.add));
  return _mm512_srli_epi16(_mm512_mulhi_epu16(n, _mm512_set1_epi16(static_cast<short>(s.reciprocal))), s.shift);
}

// Indices: the 16-bit lanes (a, b) of pixels 16 h .. 16 h + 15 from lanes of a
// and b; byte c of pixels 0 .. 31 from two vectors of 16 B,G,R,A pixels (odd
// bytes zeroed by the mask).
struct WordIndices {
  int16_t pairs[2][32];
  int8_t channel[3][64];
};
constexpr WordIndices MakeWordIndices() {
  WordIndices t{};
  for (int h = 0; h < 2; ++h)
    for (int j = 0; j < 32; ++j) t.pairs[h][j] = static_cast<int16_t>((j % 2) * 32 + 16 * h + j / 2);
  for (int c = 0; c < 3; ++c)
    for (int j = 0; j < 64; ++j) t.channel[c][j] = static_cast<int8_t>(4 * (j / 2) + c);
  return t;
}
alignas(64) constexpr WordIndices kWordIndices = MakeWordIndices();
constexpr __mmask64 kEvenBytes = 0x5555555555555555;

template <bool k565>
void UnpackWords_avx512(const uint8_t* src, uint8_t* bgra, std::ptrdiff_t count) {
  const __m512i low5 = _mm512_set1_epi16(31), alpha = _mm512_set1_epi16(static_cast<short>(0xff00));
  const __m512i first = _mm512_load_si512(kWordIndices.pairs[0]), second = _mm512_load_si512(kWordIndices.pairs[1]);
  std::ptrdiff_t x = 0;
  for (; x + 32 <= count; x += 32) {
    const __m512i w = _mm512_loadu_si512(src + 2 * x);
    const __m512i b = Scale<kExpand5>(_mm512_and_si512(w, low5));
    const __m512i g = k565 ? Scale<kExpand6>(_mm512_and_si512(_mm512_srli_epi16(w, 5), _mm512_set1_epi16(63)))
                           : Scale<kExpand5>(_mm512_and_si512(_mm512_srli_epi16(w, 5), low5));
    const __m512i r = Scale<kExpand5>(_mm512_and_si512(_mm512_srli_epi16(w, k565 ? 11 : 10), low5));
    const __m512i bg = _mm512_or_si512(b, _mm512_slli_epi16(g, 8)), ra = _mm512_or_si512(r, alpha);
    _mm512_storeu_si512(bgra + 4 * x, _mm512_permutex2var_epi16(bg, first, ra));
    _mm512_storeu_si512(bgra + 4 * x + 64, _mm512_permutex2var_epi16(bg, second, ra));
  }
  UnpackWordRange<k565>(src, bgra, x, count);
}

template <bool k565>
void PackWords_avx512(const uint8_t* bgra, uint8_t* dst, std::ptrdiff_t count) {
  const __m512i b0 = _mm512_load_si512(kWordIndices.channel[0]), g1 = _mm512_load_si512(kWordIndices.channel[1]),
                r2 = _mm512_load_si512(kWordIndices.channel[2]);
  std::ptrdiff_t x = 0;
  for (; x + 32 <= count; x += 32) {
    const __m512i p = _mm512_loadu_si512(bgra + 4 * x), q = _mm512_loadu_si512(bgra + 4 * x + 64);
    const __m512i b = Scale<kReduce5>(_mm512_maskz_permutex2var_epi8(kEvenBytes, p, b0, q));
    const __m512i g = _mm512_maskz_permutex2var_epi8(kEvenBytes, p, g1, q);
    const __m512i r = Scale<kReduce5>(_mm512_maskz_permutex2var_epi8(kEvenBytes, p, r2, q));
    const __m512i gw = _mm512_slli_epi16(k565 ? Scale<kReduce6>(g) : Scale<kReduce5>(g), 5);
    const __m512i w = _mm512_ternarylogic_epi32(_mm512_slli_epi16(r, k565 ? 11 : 10), gw, b, 0xfe);  // a | b | c
    _mm512_storeu_si512(dst + 2 * x, w);
  }
  PackWordRange<k565>(bgra, dst, x, count);
}

}  // namespace

extern const WordPixelRows kWordPixelRowsAvx512 = {{UnpackWords_avx512<false>, UnpackWords_avx512<true>},
                                                   {PackWords_avx512<false>, PackWords_avx512<true>}};

}  // namespace lumoconv2::frame

#endif
