// Packed 4:2:2 <-> YV12, SSE2 implementations: 16 pixels per step, the pixel
// pairs past the last whole step through the scalar models.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include "convert/packed422.h"

namespace lumoconv2::yuv {
namespace {

// kLumaHigh: luma in the odd bytes (UYVY), else in the even bytes (YUY2).
template <class L, bool kLumaHigh = (L::kY0 == 1)>
void ToPlanarRowPair(const uint8_t* upper, const uint8_t* lower, uint8_t* y0, uint8_t* y1,
                     uint8_t* u, uint8_t* v, std::ptrdiff_t count) {
  const __m128i low = _mm_set1_epi16(0x00ff);
  auto even = [&](__m128i a) { return _mm_and_si128(a, low); };
  auto odd = [](__m128i a) { return _mm_srli_epi16(a, 8); };
  auto luma = [&](__m128i a) { return kLumaHigh ? odd(a) : even(a); };
  auto chroma = [&](__m128i a) { return kLumaHigh ? even(a) : odd(a); };
  std::ptrdiff_t x = 0;
  for (; x + 16 <= count; x += 16) {
    const __m128i* pa = reinterpret_cast<const __m128i*>(upper + 2 * x);
    const __m128i* pb = reinterpret_cast<const __m128i*>(lower + 2 * x);
    const __m128i a0 = _mm_loadu_si128(pa), a1 = _mm_loadu_si128(pa + 1);
    const __m128i b0 = _mm_loadu_si128(pb), b1 = _mm_loadu_si128(pb + 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y0 + x), _mm_packus_epi16(luma(a0), luma(a1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y1 + x), _mm_packus_epi16(luma(b0), luma(b1)));
    // (a + b + 1) >> 1 per byte, then U, V, U, V ... of the 8 pairs.
    const __m128i c = _mm_packus_epi16(chroma(_mm_avg_epu8(a0, b0)), chroma(_mm_avg_epu8(a1, b1)));
    const __m128i first = _mm_packus_epi16(even(c), even(c)), second = _mm_packus_epi16(odd(c), odd(c));
    const bool uFirst = L::kU < L::kV;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(u + x / 2), uFirst ? first : second);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(v + x / 2), uFirst ? second : first);
  }
  PackedToPlanarRange<L>(upper, lower, y0, y1, u, v, x / 2, count / 2);
}

template <class L>
void ToPackedRow(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                 std::ptrdiff_t count) {
  std::ptrdiff_t x = 0;
  for (; x + 16 <= count; x += 16) {
    const __m128i yb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
    const __m128i uv = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x / 2)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x / 2)));
    __m128i* p = reinterpret_cast<__m128i*>(dst + 2 * x);
    if constexpr (L::kY0 == 0) {
      _mm_storeu_si128(p, _mm_unpacklo_epi8(yb, uv));
      _mm_storeu_si128(p + 1, _mm_unpackhi_epi8(yb, uv));
    } else {
      _mm_storeu_si128(p, _mm_unpacklo_epi8(uv, yb));
      _mm_storeu_si128(p + 1, _mm_unpackhi_epi8(uv, yb));
    }
  }
  PlanarToPackedRange<L>(dst, y, u, v, x / 2, count / 2);
}

}  // namespace

void Yuy2ToYv12RowPair_sse2(const uint8_t* upper, const uint8_t* lower, uint8_t* y0, uint8_t* y1,
                            uint8_t* u, uint8_t* v, std::ptrdiff_t count) {
  ToPlanarRowPair<Yuy2Layout>(upper, lower, y0, y1, u, v, count);
}
void UyvyToYv12RowPair_sse2(const uint8_t* upper, const uint8_t* lower, uint8_t* y0, uint8_t* y1,
                            uint8_t* u, uint8_t* v, std::ptrdiff_t count) {
  ToPlanarRowPair<UyvyLayout>(upper, lower, y0, y1, u, v, count);
}
void Yv12ToYuy2Row_sse2(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                        std::ptrdiff_t count) {
  ToPackedRow<Yuy2Layout>(dst, y, u, v, count);
}
void Yv12ToUyvyRow_sse2(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                        std::ptrdiff_t count) {
  ToPackedRow<UyvyLayout>(dst, y, u, v, count);
}

}  // namespace lumoconv2::yuv

#endif
