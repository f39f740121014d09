// Plane rows, SSE2. Horizontal: 16 columns per step, each tap pair fetched as
// one 16-bit word at s + index[x] and weighted with (1024 - f, f) by a 32-bit
// multiply-add. Vertical: 16 columns per step as a + ((2 (b - a) * 32 f) >> 16),
// which equals ((1024 - f) a + f b) >> 10 exactly (arithmetic shifts floor).
#include "common/cpu.h"
#include "scale/plane_resize.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include <cstring>

namespace lumoconv2 {

namespace {

inline int TapPair(const uint8_t* s) {
  uint16_t v;
  std::memcpy(&v, s, 2);
  return v;
}

// 4 columns: 32-bit weight pairs, low half 1024 - f, high half f.
inline __m128i WeightPairs(const int32_t* fraction) {
  const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fraction));
  return _mm_or_si128(_mm_slli_epi32(f, 16), _mm_sub_epi32(_mm_set1_epi32(1024), f));
}

// 8 columns as 16-bit results.
inline __m128i Horizontal8(const uint8_t* s, const int32_t* index, const int32_t* fraction) {
  __m128i pairs = _mm_cvtsi32_si128(TapPair(s + index[0]));
  pairs = _mm_insert_epi16(pairs, TapPair(s + index[1]), 1);
  pairs = _mm_insert_epi16(pairs, TapPair(s + index[2]), 2);
  pairs = _mm_insert_epi16(pairs, TapPair(s + index[3]), 3);
  pairs = _mm_insert_epi16(pairs, TapPair(s + index[4]), 4);
  pairs = _mm_insert_epi16(pairs, TapPair(s + index[5]), 5);
  pairs = _mm_insert_epi16(pairs, TapPair(s + index[6]), 6);
  pairs = _mm_insert_epi16(pairs, TapPair(s + index[7]), 7);
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(pairs, zero), WeightPairs(fraction)), 10);
  const __m128i hi = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi8(pairs, zero), WeightPairs(fraction + 4)), 10);
  return _mm_packs_epi32(lo, hi);
}

}  // namespace

void PlaneRowH_sse2(const uint8_t* s, int sw, std::size_t /*avail*/, uint8_t* m, const PlaneHTable& t) {
  // A pair s[i], s[i + 1] stays in the row for every interpolated column once
  // the row has 2 pixels; rows of 1 take the per-pixel path.
  const auto block = [&](int x0) {
    const __m128i v = _mm_packus_epi16(Horizontal8(s, t.index + x0, t.fraction + x0),
                                       Horizontal8(s, t.index + x0 + 8, t.fraction + x0 + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(m + x0), v);
  };
  int x = 0;
  if (sw >= 2) {
    for (; x + 16 <= t.count; x += 16) block(x);
    // The last columns: the 16 that end with them.
    if (x < t.count && t.count >= 16) {
      block(t.count - 16);
      x = t.count;
    }
  }
  PlaneRowHTail(s, sw, m, t, x);
}

void PlaneRowV_sse2(const uint8_t* r0, const uint8_t* r1, int32_t f, uint8_t* d, int n) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i w = _mm_set1_epi16(static_cast<short>(f * 32));
  int x = 0;
  for (; x + 16 <= n; x += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + x));
    const __m128i alo = _mm_unpacklo_epi8(a, zero), ahi = _mm_unpackhi_epi8(a, zero);
    const __m128i dlo = _mm_sub_epi16(_mm_unpacklo_epi8(b, zero), alo);
    const __m128i dhi = _mm_sub_epi16(_mm_unpackhi_epi8(b, zero), ahi);
    const __m128i lo = _mm_add_epi16(alo, _mm_mulhi_epi16(_mm_add_epi16(dlo, dlo), w));
    const __m128i hi = _mm_add_epi16(ahi, _mm_mulhi_epi16(_mm_add_epi16(dhi, dhi), w));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(lo, hi));
  }
  PlaneRowV_c(r0 + x, r1 + x, f, d + x, n - x);
}

const PlaneRowFns kPlaneRowFns_sse2 = {PlaneRowH_sse2, PlaneRowV_sse2};

}  // namespace lumoconv2

#endif
