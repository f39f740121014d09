// SSE2 strength kernels: the scalar formulas on eight 16-bit lanes (sixteen
// pixels per step for the spatial rule), SADs by psadbw.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include <cstddef>

#include "denoise/strength_kernels.h"

namespace lumoconv2 {
namespace {

inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

inline __m128i Abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

// The ramp and blend constants, broadcast once per call (the stores of a call
// could alias its weight arguments, so nothing is re-read inside the loops).
struct RampLanes {
  __m128i t1, slope, full;
  explicit RampLanes(const Ramp& r) : t1(_mm_set1_epi16(r.t1)), slope(_mm_set1_epi16(r.slope)), full(_mm_set1_epi16(r.full)) {}
};

inline __m128i RampWeight8(__m128i a, const RampLanes& r) {
  const __m128i over = _mm_max_epi16(_mm_sub_epi16(r.t1, a), _mm_setzero_si128());
  return _mm_min_epi16(_mm_srli_epi16(_mm_mullo_epi16(over, r.slope), 4), r.full);
}

struct BlendLanes {
  RampLanes older, newer;
  __m128i olderAlone64, olderDrop, newerAlone64, newerDrop, gateOlder, gateNewer;
  BlendLanes(const BlendWeights& w, int go, int gn)
      : older(w.older),
        newer(w.newer),
        olderAlone64(_mm_set1_epi16(static_cast<int16_t>(w.olderAlone * 64))),
        olderDrop(_mm_set1_epi16(static_cast<int16_t>(w.olderAlone - w.olderBoth))),
        newerAlone64(_mm_set1_epi16(static_cast<int16_t>(w.newerAlone * 64))),
        newerDrop(_mm_set1_epi16(static_cast<int16_t>(w.newerAlone - w.newerBoth))),
        gateOlder(_mm_set1_epi16(static_cast<int16_t>(go))),
        gateNewer(_mm_set1_epi16(static_cast<int16_t>(gn))) {}
};

// 8 pixels of StrengthBlendPixel, 16-bit in, 16-bit out (lane order kept).
inline __m128i Blend8(__m128i c, __m128i p, __m128i n, const BlendLanes& k) {
  const __m128i dp = _mm_sub_epi16(p, c), dn = _mm_sub_epi16(n, c);
  const __m128i rp = _mm_srli_epi16(_mm_mullo_epi16(RampWeight8(Abs16(dp), k.older), k.gateOlder), 6);
  const __m128i rn = _mm_srli_epi16(_mm_mullo_epi16(RampWeight8(Abs16(dn), k.newer), k.gateNewer), 6);
  const __m128i tp = _mm_srli_epi16(_mm_sub_epi16(k.olderAlone64, _mm_mullo_epi16(k.olderDrop, rn)), 6);
  const __m128i tn = _mm_srli_epi16(_mm_sub_epi16(k.newerAlone64, _mm_mullo_epi16(k.newerDrop, rp)), 6);
  const __m128i fp = _mm_srli_epi16(_mm_mullo_epi16(rp, tp), 6);
  const __m128i fn = _mm_srli_epi16(_mm_mullo_epi16(rn, tn), 6);
  const __m128i round = _mm_set1_epi32(64);
  const __m128i lo = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(dp, dn), _mm_unpacklo_epi16(fp, fn)), round), 7);
  const __m128i hi = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(dp, dn), _mm_unpackhi_epi16(fp, fn)), round), 7);
  return _mm_add_epi16(c, _mm_packs_epi32(lo, hi));
}

}  // namespace

int StrengthSad16_sse2(const uint8_t* a, const uint8_t* b, int stride) {
  __m128i s = _mm_setzero_si128();
  for (int r = 0; r < 16; ++r, a += stride, b += stride) s = _mm_add_epi64(s, _mm_sad_epu8(Load16(a), Load16(b)));
  return _mm_cvtsi128_si32(s) + _mm_cvtsi128_si32(_mm_srli_si128(s, 8));
}

int StrengthSad8_sse2(const uint8_t* a, const uint8_t* b, int stride) {
  __m128i s = _mm_setzero_si128();
  for (int r = 0; r < 8; r += 2, a += 2 * stride, b += 2 * stride) {
    const __m128i x = _mm_unpacklo_epi64(Load8(a), Load8(a + stride));
    const __m128i y = _mm_unpacklo_epi64(Load8(b), Load8(b + stride));
    s = _mm_add_epi64(s, _mm_sad_epu8(x, y));
  }
  return _mm_cvtsi128_si32(s) + _mm_cvtsi128_si32(_mm_srli_si128(s, 8));
}

void StrengthBlend_sse2(uint8_t* c, const uint8_t* p, const uint8_t* n, int stride, int size,
                        const BlendWeights& w, int gateOlder, int gateNewer) {
  const __m128i zero = _mm_setzero_si128();
  const BlendLanes k(w, gateOlder, gateNewer);
  for (int r = 0; r < size; ++r) {
    const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(r) * stride;
    for (int x = 0; x < size; x += 8) {
      const __m128i cv = _mm_unpacklo_epi8(Load8(c + o + x), zero);
      const __m128i pv = _mm_unpacklo_epi8(Load8(p + o + x), zero);
      const __m128i nv = _mm_unpacklo_epi8(Load8(n + o + x), zero);
      const __m128i out = Blend8(cv, pv, nv, k);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(c + o + x), _mm_packus_epi16(out, out));
    }
  }
}

void StrengthHalfPel8_sse2(uint8_t* dst, const uint8_t* src, int stride, bool halfX, bool halfY) {
  auto row = [&](const uint8_t* p) { return halfX ? _mm_avg_epu8(Load8(p), Load8(p + 1)) : Load8(p); };
  __m128i top = row(src);
  for (int r = 0; r < 8; ++r) {
    const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(r) * stride;
    __m128i out = top;
    if (halfY) {
      const __m128i bottom = row(src + o + stride);
      out = _mm_avg_epu8(top, bottom);
      top = bottom;
    } else if (r + 1 < 8) {
      top = row(src + o + stride);
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + o), out);
  }
}

namespace {

// Sixteen pixels of StrengthSpacePixel from x.
inline void Space16(uint8_t* out, const uint8_t* above, const uint8_t* cur, const uint8_t* below,
                    const RampLanes& gate) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i c = Load16(cur);
  const __m128i n[8] = {Load16(above - 1), Load16(above), Load16(above + 1), Load16(cur - 1),
                        Load16(cur + 1),   Load16(below - 1), Load16(below), Load16(below + 1)};
  __m128i d = zero;
  __m128i slo = _mm_unpacklo_epi8(c, zero), shi = _mm_unpackhi_epi8(c, zero);
  const __m128i clo = slo, chi = shi;
  for (const __m128i& v : n) {
    d = _mm_adds_epu8(d, _mm_or_si128(_mm_subs_epu8(c, v), _mm_subs_epu8(v, c)));
    slo = _mm_add_epi16(slo, _mm_unpacklo_epi8(v, zero));
    shi = _mm_add_epi16(shi, _mm_unpackhi_epi8(v, zero));
  }
  const __m128i four = _mm_set1_epi16(4), eight = _mm_set1_epi16(8), mul = _mm_set1_epi16(kMean9Mul);
  const __m128i mlo = _mm_mulhi_epu16(_mm_add_epi16(slo, four), mul);
  const __m128i mhi = _mm_mulhi_epu16(_mm_add_epi16(shi, four), mul);
  const __m128i glo = RampWeight8(_mm_unpacklo_epi8(d, zero), gate);
  const __m128i ghi = RampWeight8(_mm_unpackhi_epi8(d, zero), gate);
  const __m128i olo = _mm_add_epi16(clo, _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(mlo, clo), glo), eight), 4));
  const __m128i ohi = _mm_add_epi16(chi, _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(mhi, chi), ghi), eight), 4));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(olo, ohi));
}

}  // namespace

void StrengthSpaceRow_sse2(uint8_t* out, const uint8_t* above, const uint8_t* cur, const uint8_t* below, int count,
                           const Ramp& gate) {
  if (count < 16) return StrengthSpaceRow_c(out, above, cur, below, count, gate);
  const RampLanes lanes(gate);
  // The last step overlaps the one before it; out aliases no input, so the
  // overlapping pixels get the same values again.
  for (int x = 0;; x += 16) {
    if (x > count - 16) x = count - 16;
    Space16(out + x, above + x, cur + x, below + x, lanes);
    if (x == count - 16) break;
  }
}

}  // namespace lumoconv2

#endif
