// AVX2 hue colourise (MMX/SSE2 variant): the SSE2 steps on 256-bit registers.
// Packs and unpacks work within 128-bit halves, and each pack is undone by an
// unpack of the same halves, so pixels come back in their own order.
#include "common/cpu.h"
#include "engine/hue_colorize.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

namespace lumoconv2 {

namespace {

// Overlay of b on a, then screen with c, for eight 16-bit lanes of bytes.
inline __m256i OverlayScreen8(__m256i a, __m256i b, __m256i c) {
  const __m256i k255 = _mm256_set1_epi16(255);
  const __m256i multiply = _mm256_srli_epi16(_mm256_mullo_epi16(a, b), 7);
  const __m256i screen =
      _mm256_sub_epi16(k255, _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(k255, a), _mm256_sub_epi16(k255, b)), 7));
  const __m256i upper = _mm256_cmpgt_epi16(a, _mm256_set1_epi16(128));
  const __m256i o = _mm256_or_si256(_mm256_and_si256(upper, screen), _mm256_andnot_si256(upper, multiply));
  return _mm256_sub_epi16(k255, _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(k255, o), _mm256_sub_epi16(k255, c)), 8));
}

}  // namespace

namespace {

inline __m256i Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// Largest of B, G, R of 8 pixels, in 32-bit lanes.
inline __m256i Value8(__m256i px) {
  const __m256i m = _mm256_max_epu8(_mm256_max_epu8(px, _mm256_srli_epi32(px, 8)), _mm256_srli_epi32(px, 16));
  return _mm256_and_si256(m, _mm256_set1_epi32(255));
}

// min(x, limit) for unsigned 16-bit lanes.
inline __m256i MinU16(__m256i x, __m256i limit) { return _mm256_sub_epi16(x, _mm256_subs_epu16(x, limit)); }

// Overlay with mask 1, screen with mask 2 and byte 3 = 255 for 8 pixels.
inline __m256i Blend8(__m256i px, __m256i b, __m256i c) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo = OverlayScreen8(_mm256_unpacklo_epi8(px, zero), _mm256_unpacklo_epi8(b, zero), _mm256_unpacklo_epi8(c, zero));
  const __m256i hi = OverlayScreen8(_mm256_unpackhi_epi8(px, zero), _mm256_unpackhi_epi8(b, zero), _mm256_unpackhi_epi8(c, zero));
  return _mm256_or_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
}

}  // namespace

// 16 pixels per step, the SSE2 steps on both 128-bit halves.
void HueColorizeOpaqueRun_avx2(uint8_t* frame, const uint8_t* hueSat, const uint8_t* overlay,
                               const uint8_t* screen, std::size_t count) {
  const __m256i k4096 = _mm256_set1_epi16(4096);
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    uint8_t* p = frame + i * 4;
    const __m256i v = _mm256_packs_epi32(Value8(Load(p)), Value8(Load(p + 32)));
    const __m256i v16 = _mm256_slli_epi16(v, 4);
    const __m256i hs0 = Load(hueSat + i * 4), hs1 = Load(hueSat + i * 4 + 32);
    // Low and high words of each HueSat, bit for bit (sign-extended, then packed back).
    __m256i hue = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_slli_epi32(hs0, 16), 16),
                                  _mm256_srai_epi32(_mm256_slli_epi32(hs1, 16), 16));
    __m256i sat = _mm256_packs_epi32(_mm256_srai_epi32(hs0, 16), _mm256_srai_epi32(hs1, 16));
    hue = MinU16(hue, _mm256_set1_epi16(4095));
    sat = MinU16(sat, k4096);
    const __m256i hue6 = _mm256_mullo_epi16(hue, _mm256_set1_epi16(6));  // <= 24570
    const __m256i sector = _mm256_srli_epi16(hue6, 12);
    const __m256i t = _mm256_sub_epi16(_mm256_sub_epi16(hue6, _mm256_slli_epi16(_mm256_srli_epi16(sector, 1), 13)), k4096);
    const __m256i f = _mm256_sub_epi16(k4096, _mm256_max_epi16(t, _mm256_sub_epi16(_mm256_setzero_si256(), t)));
    const __m256i unsat = _mm256_sub_epi16(k4096, sat);
    const __m256i mn = _mm256_mulhi_epu16(unsat, v16);
    // (v16 * sat) >> 12 from the 32-bit product's two halves.
    const __m256i x = _mm256_or_si256(_mm256_slli_epi16(_mm256_mulhi_epu16(v16, sat), 4),
                                   _mm256_srli_epi16(_mm256_mullo_epi16(v16, sat), 12));
    const __m256i eight = _mm256_set1_epi32(8);
    const __m256i midLo = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(f, unsat), _mm256_unpacklo_epi16(x, v16)), 12),
                      eight),
        4);
    const __m256i midHi = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(f, unsat), _mm256_unpackhi_epi16(x, v16)), 12),
                      eight),
        4);
    const __m256i mid = _mm256_packs_epi32(midLo, midHi);
    __m256i e[6];
    for (int k = 0; k < 6; ++k) e[k] = _mm256_cmpeq_epi16(sector, _mm256_set1_epi16(static_cast<short>(k)));
    const auto pick = [&](int minA, int minB, int midA, int midB, int maxA, int maxB) {
      return _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(_mm256_or_si256(e[minA], e[minB]), mn),
                                       _mm256_and_si256(_mm256_or_si256(e[midA], e[midB]), mid)),
                          _mm256_and_si256(_mm256_or_si256(e[maxA], e[maxB]), v));
    };
    const __m256i blue = pick(0, 1, 2, 5, 3, 4);
    const __m256i green = pick(4, 5, 0, 3, 1, 2);
    const __m256i red = pick(2, 3, 1, 4, 0, 5);
    const __m256i bg = _mm256_or_si256(blue, _mm256_slli_epi16(green, 8));
    const __m256i ra = _mm256_or_si256(red, _mm256_set1_epi16(static_cast<short>(0xFF00)));
    const __m256i out0 = Blend8(_mm256_unpacklo_epi16(bg, ra), Load(overlay + i * 4), Load(screen + i * 4));
    const __m256i out1 = Blend8(_mm256_unpackhi_epi16(bg, ra), Load(overlay + i * 4 + 32), Load(screen + i * 4 + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), out0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32), out1);
  }
  HueColorizeOpaqueRun_c(frame + i * 4, hueSat + i * 4, overlay + i * 4, screen + i * 4, count - i);
}

}  // namespace lumoconv2
#endif
