// SSE2 spatial filter. The only serial dependency is on the left neighbour, so
// each row chunk first computes, 16 pixels at a time, everything that does not
// involve it: D7 = sum |c - n| and S7 = 4c + 6 + sum n over the other seven
// neighbours. A scalar pass then adds the left neighbour and decides per pixel.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include <cstddef>

#include "denoise/denoise_kernels.h"

namespace lumoconv2 {
namespace {

constexpr int kChunk = 512;

inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// D7 and S7 of one pixel (the tail of the vector loop).
inline void Partial(const uint8_t* p, int stride, uint16_t* d7, uint16_t* s7) {
  const int c = p[0];
  const uint8_t* up = p - stride;
  const uint8_t* dn = p + stride;
  const int n[7] = {up[-1], up[0], up[1], p[1], dn[-1], dn[0], dn[1]};
  int d = 0, s = 4 * c + 6;
  for (int v : n) {
    d += c > v ? c - v : v - c;
    s += v;
  }
  *d7 = static_cast<uint16_t>(d);
  *s7 = static_cast<uint16_t>(s);
}

// D7 and S7 of the 16 pixels from p; reads columns -1 .. 16 around them.
inline void Partial16(const uint8_t* p, int stride, uint16_t* d7, uint16_t* s7) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i c = Load16(p);
  const __m128i n[7] = {Load16(p - stride - 1), Load16(p - stride), Load16(p - stride + 1),
                        Load16(p + 1),          Load16(p + stride - 1), Load16(p + stride),
                        Load16(p + stride + 1)};
  const __m128i clo = _mm_unpacklo_epi8(c, zero), chi = _mm_unpackhi_epi8(c, zero);
  const __m128i six = _mm_set1_epi16(6);
  __m128i dlo = zero, dhi = zero;
  __m128i slo = _mm_add_epi16(_mm_slli_epi16(clo, 2), six);
  __m128i shi = _mm_add_epi16(_mm_slli_epi16(chi, 2), six);
  for (const __m128i& v : n) {
    const __m128i ad = _mm_or_si128(_mm_subs_epu8(c, v), _mm_subs_epu8(v, c));
    dlo = _mm_add_epi16(dlo, _mm_unpacklo_epi8(ad, zero));
    dhi = _mm_add_epi16(dhi, _mm_unpackhi_epi8(ad, zero));
    slo = _mm_add_epi16(slo, _mm_unpacklo_epi8(v, zero));
    shi = _mm_add_epi16(shi, _mm_unpackhi_epi8(v, zero));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d7), dlo);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d7 + 8), dhi);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(s7), slo);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(s7 + 8), shi);
}

}  // namespace

void SpaceFilterPlane_sse2(uint8_t* plane, int w, int h) {
  if (w < 3 || h < 3) return;
  alignas(16) uint16_t d7[kChunk];
  alignas(16) uint16_t s7[kChunk];
  for (int y = 1; y < h - 1; ++y) {
    uint8_t* row = plane + static_cast<std::size_t>(y) * w;
    for (int x0 = 1; x0 < w - 1; x0 += kChunk) {
      const int x1 = x0 + kChunk < w - 1 ? x0 + kChunk : w - 1;
      int x = x0;
      // A vector of 16 reads up to column x + 16, which must exist.
      for (; x + 16 < w && x + 16 <= x1; x += 16) Partial16(row + x, w, d7 + (x - x0), s7 + (x - x0));
      for (; x < x1; ++x) Partial(row + x, w, d7 + (x - x0), s7 + (x - x0));
      int left = row[x0 - 1];
      for (int k = x0; k < x1; ++k) {
        const int c = row[k];
        const int d = d7[k - x0] + (c > left ? c - left : left - c);
        const int f = Div12(s7[k - x0] + left);
        left = d < 80 ? f : c;
        row[k] = static_cast<uint8_t>(left);
      }
    }
  }
}

}  // namespace lumoconv2

#endif
