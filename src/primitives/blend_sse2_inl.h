// SSE2 building blocks of the fixed-point blends, on 8 bytes widened to 16-bit
// lanes; shared by the blend runs and the fused layered kernels. Include only
// inside #if LUMOCONV2_ARCH_X86.
#ifndef LUMOCONV2_PRIMITIVES_BLEND_SSE2_INL_H
#define LUMOCONV2_PRIMITIVES_BLEND_SSE2_INL_H

#include <emmintrin.h>

#include "primitives/blend_impl.h"

namespace lumoconv2::blend {

// One half (8 bytes widened to 16-bit lanes) of a fixed-point mask operation.
inline __m128i MaskHalf(MaskOp op, bool full, __m128i x, __m128i m, __m128i k, __m128i k255) {
  const __m128i c255 = _mm_set1_epi16(255);
  switch (op) {
    case MaskOp::kScreen: {
      // s = x + m - (x*m >> 8); full: min(s, 255) by the pack; mix: (s*k + x*(255-k)) >> 8
      const __m128i s = _mm_sub_epi16(_mm_add_epi16(x, m), _mm_srli_epi16(_mm_mullo_epi16(x, m), 8));
      if (full) return s;
      return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s, k), _mm_mullo_epi16(x, k255)), 8);
    }
    case MaskOp::kOverlay: {
      // p = x*m >> 7; v = x < 128 ? p : 2(x+m) - p - 255; mix: low byte of x + ((v-x)*k >> 8)
      const __m128i p = _mm_srli_epi16(_mm_mullo_epi16(x, m), 7);
      const __m128i hi = _mm_sub_epi16(_mm_sub_epi16(_mm_slli_epi16(_mm_add_epi16(x, m), 1), p), c255);
      const __m128i upper = _mm_cmpgt_epi16(x, _mm_set1_epi16(127));
      const __m128i v = _mm_or_si128(_mm_and_si128(upper, hi), _mm_andnot_si128(upper, p));
      if (full) return v;
      const __m128i t = _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(v, x), k), 8);
      return _mm_and_si128(_mm_add_epi16(x, t), c255);
    }
    case MaskOp::kDarken:
      return _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(c255, m), x), 8);
  }
  return x;
}

inline __m128i ColourHalf(ColourOp op, bool full, __m128i x, __m128i c, __m128i k, __m128i k255) {
  const __m128i c255 = _mm_set1_epi16(255);
  __m128i e;
  switch (op) {
    case ColourOp::kLighten:
      e = _mm_max_epi16(x, c);
      break;
    default:
      // x + c - (x*c >> 7); family A clamps to 255 (done by the pack on the full path)
      e = _mm_sub_epi16(_mm_add_epi16(x, c), _mm_srli_epi16(_mm_mullo_epi16(x, c), 7));
      if (op == ColourOp::kExclusionA && !full) e = _mm_min_epi16(e, c255);
      break;
  }
  if (full) return e;
  if (op == ColourOp::kExclusionA) {
    const __m128i t = _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(e, x), k), 8);
    return _mm_and_si128(_mm_add_epi16(x, t), c255);
  }
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(e, k), _mm_mullo_epi16(x, k255)), 8);
}

// Integer soft light of x with mask m, sq = SqrtTable[x] (all 16-bit lanes):
// m < 128: d = 2(256 - x)(m - 128)x >> 16; else d = 2(sq - x)(m - 128) >> 8;
// k > 254: x + d, else x + (d * k >> 8).
inline __m128i SoftLightHalf(__m128i x, __m128i m, __m128i sq, bool full, __m128i k) {
  const __m128i twiceM = _mm_slli_epi16(_mm_sub_epi16(m, _mm_set1_epi16(128)), 1);
  const __m128i a = _mm_mullo_epi16(_mm_sub_epi16(_mm_set1_epi16(256), x), x);  // <= 16384
  const __m128i dark = _mm_mulhi_epi16(a, twiceM);
  const __m128i light = _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(sq, x), twiceM), 8);
  const __m128i upper = _mm_cmpgt_epi16(m, _mm_set1_epi16(127));
  const __m128i d = _mm_or_si128(_mm_and_si128(upper, light), _mm_andnot_si128(upper, dark));
  if (full) return _mm_add_epi16(x, d);
  return _mm_add_epi16(x, _mm_srai_epi16(_mm_mullo_epi16(d, k), 8));
}

}  // namespace lumoconv2::blend

#endif
