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

namespace {

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Largest of B, G, R of 4 pixels, in 32-bit lanes.
inline __m128i Value4(__m128i px) {
  const __m128i m = _mm_max_epu8(_mm_max_epu8(px, _mm_srli_epi32(px, 8)), _mm_srli_epi32(px, 16));
  return _mm_and_si128(m, _mm_set1_epi32(255));
}

// min(x, limit) for unsigned 16-bit lanes.
inline __m128i MinU16(__m128i x, __m128i limit) { return _mm_sub_epi16(x, _mm_subs_epu16(x, limit)); }

// Overlay with mask 1, screen with mask 2 and byte 3 = 255 for 4 pixels.
inline __m128i Blend4(__m128i px, __m128i b, __m128i c) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = OverlayScreen8(_mm_unpacklo_epi8(px, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
  const __m128i hi = OverlayScreen8(_mm_unpackhi_epi8(px, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
  return _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(static_cast<int>(0xFF000000u)));
}

}  // namespace

// 8 pixels per step: HsvToPixel in 16-bit lanes (one lane per pixel; the mid
// value's two products summed by one multiply-add in 32 bits), channels placed
// by sector masks, then the overlay and screen.
void HueColorizeOpaqueRun_sse2(uint8_t* frame, const uint8_t* hueSat, const uint8_t* overlay,
                               const uint8_t* screen, std::size_t count) {
  const __m128i k4096 = _mm_set1_epi16(4096);
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint8_t* p = frame + i * 4;
    const __m128i v = _mm_packs_epi32(Value4(Load(p)), Value4(Load(p + 16)));
    const __m128i v16 = _mm_slli_epi16(v, 4);
    const __m128i hs0 = Load(hueSat + i * 4), hs1 = Load(hueSat + i * 4 + 16);
    // Low and high words of each HueSat, bit for bit (sign-extended, then packed back).
    __m128i hue = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(hs0, 16), 16),
                                  _mm_srai_epi32(_mm_slli_epi32(hs1, 16), 16));
    __m128i sat = _mm_packs_epi32(_mm_srai_epi32(hs0, 16), _mm_srai_epi32(hs1, 16));
    hue = MinU16(hue, _mm_set1_epi16(4095));
    sat = MinU16(sat, k4096);
    const __m128i hue6 = _mm_mullo_epi16(hue, _mm_set1_epi16(6));  // <= 24570
    const __m128i sector = _mm_srli_epi16(hue6, 12);
    const __m128i t = _mm_sub_epi16(_mm_sub_epi16(hue6, _mm_slli_epi16(_mm_srli_epi16(sector, 1), 13)), k4096);
    const __m128i f = _mm_sub_epi16(k4096, _mm_max_epi16(t, _mm_sub_epi16(_mm_setzero_si128(), t)));
    const __m128i unsat = _mm_sub_epi16(k4096, sat);
    const __m128i mn = _mm_mulhi_epu16(unsat, v16);
    // (v16 * sat) >> 12 from the 32-bit product's two halves.
    const __m128i x = _mm_or_si128(_mm_slli_epi16(_mm_mulhi_epu16(v16, sat), 4),
                                   _mm_srli_epi16(_mm_mullo_epi16(v16, sat), 12));
    const __m128i eight = _mm_set1_epi32(8);
    const __m128i midLo = _mm_srli_epi32(
        _mm_add_epi32(_mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(f, unsat), _mm_unpacklo_epi16(x, v16)), 12),
                      eight),
        4);
    const __m128i midHi = _mm_srli_epi32(
        _mm_add_epi32(_mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(f, unsat), _mm_unpackhi_epi16(x, v16)), 12),
                      eight),
        4);
    const __m128i mid = _mm_packs_epi32(midLo, midHi);
    __m128i e[6];
    for (int k = 0; k < 6; ++k) e[k] = _mm_cmpeq_epi16(sector, _mm_set1_epi16(static_cast<short>(k)));
    const auto pick = [&](int minA, int minB, int midA, int midB, int maxA, int maxB) {
      return _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_or_si128(e[minA], e[minB]), mn),
                                       _mm_and_si128(_mm_or_si128(e[midA], e[midB]), mid)),
                          _mm_and_si128(_mm_or_si128(e[maxA], e[maxB]), v));
    };
    const __m128i blue = pick(0, 1, 2, 5, 3, 4);
    const __m128i green = pick(4, 5, 0, 3, 1, 2);
    const __m128i red = pick(2, 3, 1, 4, 0, 5);
    const __m128i bg = _mm_or_si128(blue, _mm_slli_epi16(green, 8));
    const __m128i ra = _mm_or_si128(red, _mm_set1_epi16(static_cast<short>(0xFF00)));
    const __m128i out0 = Blend4(_mm_unpacklo_epi16(bg, ra), Load(overlay + i * 4), Load(screen + i * 4));
    const __m128i out1 = Blend4(_mm_unpackhi_epi16(bg, ra), Load(overlay + i * 4 + 16), Load(screen + i * 4 + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), out1);
  }
  HueColorizeOpaqueRun_c(frame + i * 4, hueSat + i * 4, overlay + i * 4, screen + i * 4, count - i);
}

}  // namespace lumoconv2
#endif
