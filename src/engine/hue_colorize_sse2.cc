// SSE2 hue colourise: the overlay-and-screen stage (4 pixels per step, every
// byte in a 16-bit lane, byte 3 set to 255 at the end) and the fused variant
// body.
#include "common/cpu.h"
#include "engine/hue_colorize.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

namespace lumoconv2 {

#define LC_REG __m128i
#define LC_V(op) _mm_##op
#define LC_SI(op) _mm_##op##_si128
#define LC_STEP 8
#define LC_SHUFFLES 0
#define LC_ENTRY(name) name##_sse2
#include "engine/hue_colorize_body.h"

void OverlayScreenRun_sse2(uint8_t* frame, const uint8_t* overlay, const uint8_t* screen, std::size_t count) {
  std::size_t i = 0;
  const __m128i zero = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi8(-1);
  const __m128i byte3 = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (; i + 4 <= count; i += 4) {
    uint8_t* p = frame + i * 4;
    const __m128i px = Load(p), b = Load(overlay + i * 4), cInv = _mm_xor_si128(Load(screen + i * 4), ones);
    const __m128i lo = OverlayScreenInv(_mm_unpacklo_epi8(px, zero), _mm_unpacklo_epi8(b, zero),
                                        _mm_unpacklo_epi8(zero, cInv));
    const __m128i hi = OverlayScreenInv(_mm_unpackhi_epi8(px, zero), _mm_unpackhi_epi8(b, zero),
                                        _mm_unpackhi_epi8(zero, cInv));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(_mm_xor_si128(_mm_packus_epi16(lo, hi), ones), byte3));
  }
  OverlayScreenRun_c(frame + i * 4, overlay + i * 4, screen + i * 4, count - i);
}

}  // namespace lumoconv2
#endif
