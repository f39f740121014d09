#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include "background/overlay_blend.h"

namespace lumoconv2 {
namespace {

// 8 pixels; the same steps as the 4-pixel SSE2 group (every unpack and pack
// stays within its 128-bit lane, so pixel order is kept).
inline __m256i Blend8(__m256i f, __m256i m) {
  // Alpha byte of each pixel into the 16-bit lanes of its four bytes.
  const __m256i spreadLo = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1,  //
                                            3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
  const __m256i spreadHi = _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1,  //
                                            11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i k256 = _mm256_set1_epi16(256);
  const __m256i invLo = _mm256_sub_epi16(k256, _mm256_shuffle_epi8(m, spreadLo));  // 1..256
  const __m256i invHi = _mm256_sub_epi16(k256, _mm256_shuffle_epi8(m, spreadHi));
  const __m256i lo = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, f), invLo);
  const __m256i hi = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, f), invHi);
  const __m256i r = _mm256_add_epi8(_mm256_packus_epi16(lo, hi), m);
  const __m256i transparent = _mm256_cmpeq_epi32(_mm256_srli_epi32(m, 24), zero);
  return _mm256_blendv_epi8(r, f, transparent);
}

inline void Blend8At(uint8_t* frame, __m256i m) {
  __m256i* p = reinterpret_cast<__m256i*>(frame);
  _mm256_storeu_si256(p, Blend8(_mm256_loadu_si256(p), m));
}

}  // namespace

// 32 pixels per block, skipped when wholly transparent and copied when wholly
// opaque; then single groups of 8, then the per-pixel remainder.
void BlendOverlayRow_avx2(uint8_t* frame, const uint8_t* overlay, int width) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xff000000u));
  int x = 0;
  for (; x + 32 <= width; x += 32, frame += 128, overlay += 128) {
    const __m256i* o = reinterpret_cast<const __m256i*>(overlay);
    const __m256i m0 = _mm256_loadu_si256(o), m1 = _mm256_loadu_si256(o + 1);
    const __m256i m2 = _mm256_loadu_si256(o + 2), m3 = _mm256_loadu_si256(o + 3);
    const __m256i any =
        _mm256_and_si256(_mm256_or_si256(_mm256_or_si256(m0, m1), _mm256_or_si256(m2, m3)), alpha);
    if (_mm256_testz_si256(any, any)) continue;
    const __m256i all =
        _mm256_and_si256(_mm256_and_si256(_mm256_and_si256(m0, m1), _mm256_and_si256(m2, m3)), alpha);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(all, alpha)) == -1) {
      __m256i* d = reinterpret_cast<__m256i*>(frame);
      _mm256_storeu_si256(d, m0);
      _mm256_storeu_si256(d + 1, m1);
      _mm256_storeu_si256(d + 2, m2);
      _mm256_storeu_si256(d + 3, m3);
      continue;
    }
    Blend8At(frame, m0);
    Blend8At(frame + 32, m1);
    Blend8At(frame + 64, m2);
    Blend8At(frame + 96, m3);
  }
  for (; x + 8 <= width; x += 8, frame += 32, overlay += 32)
    Blend8At(frame, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(overlay)));
  for (; x < width; ++x, frame += 4, overlay += 4) BlendOverlayPixel(frame, overlay);
}

}  // namespace lumoconv2

#endif
