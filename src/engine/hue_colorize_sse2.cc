// SSE2 overlay-and-screen stage of the hue colourise look: 4 pixels per step,
// every byte in a 16-bit lane, byte 3 set to 255 at the end.
#include "common/cpu.h"
#include "engine/hue_colorize.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

namespace lumoconv2 {

namespace {

// Overlay of b on a, then screen with c, for eight 16-bit lanes of bytes.
inline __m128i OverlayScreen8(__m128i a, __m128i b, __m128i c) {
  const __m128i k255 = _mm_set1_epi16(255);
  const __m128i multiply = _mm_srli_epi16(_mm_mullo_epi16(a, b), 7);
  const __m128i screen =
      _mm_sub_epi16(k255, _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(k255, a), _mm_sub_epi16(k255, b)), 7));
  const __m128i upper = _mm_cmpgt_epi16(a, _mm_set1_epi16(128));
  const __m128i o = _mm_or_si128(_mm_and_si128(upper, screen), _mm_andnot_si128(upper, multiply));
  return _mm_sub_epi16(k255, _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(k255, o), _mm_sub_epi16(k255, c)), 8));
}

}  // namespace

void OverlayScreenRun_sse2(uint8_t* frame, const uint8_t* overlay, const uint8_t* screen, std::size_t count) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i* p = reinterpret_cast<__m128i*>(frame + i * 4);
    const __m128i a = _mm_loadu_si128(p);
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(overlay + i * 4));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(screen + i * 4));
    const __m128i lo =
        OverlayScreen8(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
    const __m128i hi =
        OverlayScreen8(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
    _mm_storeu_si128(p, _mm_or_si128(_mm_packus_epi16(lo, hi), alpha));
  }
  OverlayScreenRun_c(frame + i * 4, overlay + i * 4, screen + i * 4, count - i);
}

}  // namespace lumoconv2
#endif
