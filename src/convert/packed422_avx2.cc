// Packed 4:2:2 <-> YV12, AVX2 implementations: 32 pixels per step, the pixel
// pairs past the last whole step through the scalar models.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include "convert/packed422.h"

namespace lumoconv2::yuv {
namespace {

// Packs the 16-bit lanes of a and b (bytes 0..255) to 32 bytes in order.
inline __m256i PackInOrder(__m256i a, __m256i b) {
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xd8);
}

template <class L, bool kLumaHigh = (L::kY0 == 1)>
void ToPlanarRowPair(const uint8_t* upper, const uint8_t* lower, uint8_t* y0, uint8_t* y1,
                     uint8_t* u, uint8_t* v, std::ptrdiff_t count) {
  const __m256i low = _mm256_set1_epi16(0x00ff);
  auto even = [&](__m256i a) { return _mm256_and_si256(a, low); };
  auto odd = [](__m256i a) { return _mm256_srli_epi16(a, 8); };
  auto luma = [&](__m256i a) { return kLumaHigh ? odd(a) : even(a); };
  auto chroma = [&](__m256i a) { return kLumaHigh ? even(a) : odd(a); };
  std::ptrdiff_t x = 0;
  for (; x + 32 <= count; x += 32) {
    const __m256i* pa = reinterpret_cast<const __m256i*>(upper + 2 * x);
    const __m256i* pb = reinterpret_cast<const __m256i*>(lower + 2 * x);
    const __m256i a0 = _mm256_loadu_si256(pa), a1 = _mm256_loadu_si256(pa + 1);
    const __m256i b0 = _mm256_loadu_si256(pb), b1 = _mm256_loadu_si256(pb + 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y0 + x), PackInOrder(luma(a0), luma(a1)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y1 + x), PackInOrder(luma(b0), luma(b1)));
    // (a + b + 1) >> 1 per byte, then U, V, U, V ... of the 16 pairs.
    const __m256i c = PackInOrder(chroma(_mm256_avg_epu8(a0, b0)), chroma(_mm256_avg_epu8(a1, b1)));
    const __m256i first = _mm256_permute4x64_epi64(_mm256_packus_epi16(even(c), even(c)), 0x08);
    const __m256i second = _mm256_permute4x64_epi64(_mm256_packus_epi16(odd(c), odd(c)), 0x08);
    const bool uFirst = L::kU < L::kV;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u + x / 2), _mm256_castsi256_si128(uFirst ? first : second));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x / 2), _mm256_castsi256_si128(uFirst ? second : first));
  }
  PackedToPlanarRange<L>(upper, lower, y0, y1, u, v, x / 2, count / 2);
}

template <class L>
void ToPackedRow(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                 std::ptrdiff_t count) {
  std::ptrdiff_t x = 0;
  for (; x + 32 <= count; x += 32) {
    const __m256i yb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + x));
    const __m128i ub = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + x / 2));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x / 2));
    const __m256i uv = _mm256_setr_m128i(_mm_unpacklo_epi8(ub, vb), _mm_unpackhi_epi8(ub, vb));
    __m256i lo, hi;  // pixels [0-7 | 16-23] and [8-15 | 24-31]
    if constexpr (L::kY0 == 0) {
      lo = _mm256_unpacklo_epi8(yb, uv);
      hi = _mm256_unpackhi_epi8(yb, uv);
    } else {
      lo = _mm256_unpacklo_epi8(uv, yb);
      hi = _mm256_unpackhi_epi8(uv, yb);
    }
    __m256i* p = reinterpret_cast<__m256i*>(dst + 2 * x);
    _mm256_storeu_si256(p, _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(p + 1, _mm256_permute2x128_si256(lo, hi, 0x31));
  }
  PlanarToPackedRange<L>(dst, y, u, v, x / 2, count / 2);
}

}  // namespace

void Yuy2ToYv12RowPair_avx2(const uint8_t* upper, const uint8_t* lower, uint8_t* y0, uint8_t* y1,
                            uint8_t* u, uint8_t* v, std::ptrdiff_t count) {
  ToPlanarRowPair<Yuy2Layout>(upper, lower, y0, y1, u, v, count);
}
void UyvyToYv12RowPair_avx2(const uint8_t* upper, const uint8_t* lower, uint8_t* y0, uint8_t* y1,
                            uint8_t* u, uint8_t* v, std::ptrdiff_t count) {
  ToPlanarRowPair<UyvyLayout>(upper, lower, y0, y1, u, v, count);
}
void Yv12ToYuy2Row_avx2(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                        std::ptrdiff_t count) {
  ToPackedRow<Yuy2Layout>(dst, y, u, v, count);
}
void Yv12ToUyvyRow_avx2(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                        std::ptrdiff_t count) {
  ToPackedRow<UyvyLayout>(dst, y, u, v, count);
}

}  // namespace lumoconv2::yuv

#endif
