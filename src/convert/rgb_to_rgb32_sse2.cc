// Packed RGB to RGB32, SSE2: 8 words or 16 RGB24 pixels per step.
#include "common/cpu.h"
#include "convert/rgb_to_rgb32.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

namespace lumoconv2 {

namespace {

// 8 words -> 8 pixels B, G, R, 0: 16-bit halves (B | G << 8) and (R), interleaved.
template <int GreenBits>
int64_t WordsRun_sse2(const uint8_t* src, uint8_t* dst, int64_t n) {
  const __m128i maskB = _mm_set1_epi16(0x00F8), maskG = _mm_set1_epi16(GreenBits == 5 ? 0xF800 : 0xFC00);
  const int64_t steps = n / 8;
  for (int64_t i = 0; i < steps; ++i) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16 * i));
    const __m128i g = _mm_and_si128(GreenBits == 5 ? _mm_slli_epi16(w, 6) : _mm_slli_epi16(w, 5), maskG);
    const __m128i bg = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(w, 3), maskB), g);
    const __m128i r = _mm_and_si128(GreenBits == 5 ? _mm_srli_epi16(w, 7) : _mm_srli_epi16(w, 8), maskB);
    __m128i* d = reinterpret_cast<__m128i*>(dst + 32 * i);
    _mm_storeu_si128(d, _mm_unpacklo_epi16(bg, r));
    _mm_storeu_si128(d + 1, _mm_unpackhi_epi16(bg, r));
  }
  return steps * 8;
}

// Four 3-byte pixels (bytes 0..11 of v) to four B, G, R, 255 pixels.
inline __m128i Widen24(__m128i v) {
  const __m128i u = _mm_unpacklo_epi64(v, _mm_srli_si128(v, 6));
  const __m128i lo = _mm_set_epi32(0, -1, 0, -1);
  const __m128i spread = _mm_or_si128(_mm_and_si128(u, lo), _mm_andnot_si128(lo, _mm_slli_epi64(u, 8)));
  return _mm_or_si128(spread, _mm_set1_epi32(static_cast<int32_t>(0xFF000000u)));
}

// 16 pixels per step; the last load ends at byte 48 of the step.
int64_t Rgb24Run_sse2(const uint8_t* src, uint8_t* dst, int64_t n) {
  const int64_t steps = n / 16;
  for (int64_t i = 0; i < steps; ++i) {
    const uint8_t* s = src + 48 * i;
    auto at = [s](int offset) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + offset)); };
    __m128i* d = reinterpret_cast<__m128i*>(dst + 64 * i);
    _mm_storeu_si128(d, Widen24(at(0)));
    _mm_storeu_si128(d + 1, Widen24(at(12)));
    _mm_storeu_si128(d + 2, Widen24(at(24)));
    _mm_storeu_si128(d + 3, Widen24(_mm_srli_si128(at(32), 4)));
  }
  return steps * 16;
}

}  // namespace

int64_t Rgb555ToRgb32Run_sse2(const uint8_t* src, uint8_t* dst, int64_t n) { return WordsRun_sse2<5>(src, dst, n); }
int64_t Rgb565ToRgb32Run_sse2(const uint8_t* src, uint8_t* dst, int64_t n) { return WordsRun_sse2<6>(src, dst, n); }
int64_t Rgb24ToRgb32Run_sse2(const uint8_t* src, uint8_t* dst, int64_t n) { return Rgb24Run_sse2(src, dst, n); }

}  // namespace lumoconv2

#endif
