#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include "background/overlay_blend.h"

namespace lumoconv2 {
namespace {

// 4 pixels: the blend of every byte, then the frame kept where alpha is 0.
// (f * (256 - a)) >> 8 is taken as mulhi(f << 8, 256 - a); alpha 255 needs no
// case of its own, since (f * 1) >> 8 = 0 leaves exactly m.
inline __m128i Blend4(__m128i f, __m128i m) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = _mm_srli_epi32(m, 24);
  __m128i inv = _mm_sub_epi32(_mm_set1_epi32(256), a);  // 1..256
  inv = _mm_or_si128(inv, _mm_slli_epi32(inv, 16));
  const __m128i lo = _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, f), _mm_unpacklo_epi32(inv, inv));
  const __m128i hi = _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, f), _mm_unpackhi_epi32(inv, inv));
  const __m128i r = _mm_add_epi8(_mm_packus_epi16(lo, hi), m);
  const __m128i keep = _mm_cmpeq_epi32(a, zero);
  return _mm_or_si128(_mm_and_si128(keep, f), _mm_andnot_si128(keep, r));
}

inline void Blend4At(uint8_t* frame, __m128i m) {
  __m128i* p = reinterpret_cast<__m128i*>(frame);
  _mm_storeu_si128(p, Blend4(_mm_loadu_si128(p), m));
}

}  // namespace

// 16 pixels per block: a block whose alpha bytes are all 0 is skipped without
// touching the frame, one whose alpha bytes are all 255 is copied; then single
// groups of 4, then the per-pixel remainder.
void BlendOverlayRow_sse2(uint8_t* frame, const uint8_t* overlay, int width) {
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
  int x = 0;
  for (; x + 16 <= width; x += 16, frame += 64, overlay += 64) {
    const __m128i* o = reinterpret_cast<const __m128i*>(overlay);
    const __m128i m0 = _mm_loadu_si128(o), m1 = _mm_loadu_si128(o + 1);
    const __m128i m2 = _mm_loadu_si128(o + 2), m3 = _mm_loadu_si128(o + 3);
    const __m128i any = _mm_and_si128(_mm_or_si128(_mm_or_si128(m0, m1), _mm_or_si128(m2, m3)), alpha);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) == 0xffff) continue;
    const __m128i all = _mm_and_si128(_mm_and_si128(_mm_and_si128(m0, m1), _mm_and_si128(m2, m3)), alpha);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(all, alpha)) == 0xffff) {
      __m128i* d = reinterpret_cast<__m128i*>(frame);
      _mm_storeu_si128(d, m0);
      _mm_storeu_si128(d + 1, m1);
      _mm_storeu_si128(d + 2, m2);
      _mm_storeu_si128(d + 3, m3);
      continue;
    }
    Blend4At(frame, m0);
    Blend4At(frame + 16, m1);
    Blend4At(frame + 32, m2);
    Blend4At(frame + 48, m3);
  }
  for (; x + 4 <= width; x += 4, frame += 16, overlay += 16)
    Blend4At(frame, _mm_loadu_si128(reinterpret_cast<const __m128i*>(overlay)));
  for (; x < width; ++x, frame += 4, overlay += 4) BlendOverlayPixel(frame, overlay);
}

}  // namespace lumoconv2

#endif
