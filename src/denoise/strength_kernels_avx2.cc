// AVX2 strength kernels: the scalar formulas on sixteen 16-bit lanes (a luma
// row or two chroma rows per step of the blend, 32 pixels per step of the
// spatial rule).
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include <cstddef>

#include "denoise/strength_kernels.h"

namespace lumoconv2 {
namespace {

inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline __m256i Load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

inline __m256i Abs16(__m256i v) { return _mm256_abs_epi16(v); }

// The ramp and blend constants, broadcast once per call (the stores of a call
// could alias its weight arguments, so nothing is re-read inside the loops).
struct RampLanes {
  __m256i t1, slope, full;
  explicit RampLanes(const Ramp& r) : t1(_mm256_set1_epi16(r.t1)), slope(_mm256_set1_epi16(r.slope)), full(_mm256_set1_epi16(r.full)) {}
};

inline __m256i RampWeight16(__m256i a, const RampLanes& r) {
  const __m256i over = _mm256_max_epi16(_mm256_sub_epi16(r.t1, a), _mm256_setzero_si256());
  return _mm256_min_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(over, r.slope), 4), r.full);
}

struct BlendLanes {
  RampLanes older, newer;
  __m256i olderAlone64, olderDrop, newerAlone64, newerDrop, gateOlder, gateNewer;
  BlendLanes(const BlendWeights& w, int go, int gn)
      : older(w.older),
        newer(w.newer),
        olderAlone64(_mm256_set1_epi16(static_cast<int16_t>(w.olderAlone * 64))),
        olderDrop(_mm256_set1_epi16(static_cast<int16_t>(w.olderAlone - w.olderBoth))),
        newerAlone64(_mm256_set1_epi16(static_cast<int16_t>(w.newerAlone * 64))),
        newerDrop(_mm256_set1_epi16(static_cast<int16_t>(w.newerAlone - w.newerBoth))),
        gateOlder(_mm256_set1_epi16(static_cast<int16_t>(go))),
        gateNewer(_mm256_set1_epi16(static_cast<int16_t>(gn))) {}
};

// 16 pixels of StrengthBlendPixel, 16-bit in, 16-bit out (lane order kept).
inline __m256i Blend16(__m256i c, __m256i p, __m256i n, const BlendLanes& k) {
  const __m256i dp = _mm256_sub_epi16(p, c), dn = _mm256_sub_epi16(n, c);
  const __m256i rp = _mm256_srli_epi16(_mm256_mullo_epi16(RampWeight16(Abs16(dp), k.older), k.gateOlder), 6);
  const __m256i rn = _mm256_srli_epi16(_mm256_mullo_epi16(RampWeight16(Abs16(dn), k.newer), k.gateNewer), 6);
  const __m256i tp = _mm256_srli_epi16(_mm256_sub_epi16(k.olderAlone64, _mm256_mullo_epi16(k.olderDrop, rn)), 6);
  const __m256i tn = _mm256_srli_epi16(_mm256_sub_epi16(k.newerAlone64, _mm256_mullo_epi16(k.newerDrop, rp)), 6);
  const __m256i fp = _mm256_srli_epi16(_mm256_mullo_epi16(rp, tp), 6);
  const __m256i fn = _mm256_srli_epi16(_mm256_mullo_epi16(rn, tn), 6);
  const __m256i round = _mm256_set1_epi32(64);
  const __m256i lo = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(dp, dn), _mm256_unpacklo_epi16(fp, fn)), round), 7);
  const __m256i hi = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(dp, dn), _mm256_unpackhi_epi16(fp, fn)), round), 7);
  return _mm256_add_epi16(c, _mm256_packs_epi32(lo, hi));
}

inline __m128i Pack16(__m256i v) {
  return _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

}  // namespace

void StrengthBlend_avx2(uint8_t* c, const uint8_t* p, const uint8_t* n, int stride, int size,
                        const BlendWeights& w, int gateOlder, int gateNewer) {
  const BlendLanes k(w, gateOlder, gateNewer);
  if (size == 16) {
    for (int r = 0; r < 16; ++r) {
      const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(r) * stride;
      auto load = [o](const uint8_t* q) {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + o)));
      };
      const __m256i out = Blend16(load(c), load(p), load(n), k);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(c + o), Pack16(out));
    }
    return;
  }
  for (int r = 0; r < size; r += 2) {
    const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(r) * stride;
    auto load = [o, stride](const uint8_t* q) {
      return _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(Load8(q + o), Load8(q + o + stride)));
    };
    const __m128i out = Pack16(Blend16(load(c), load(p), load(n), k));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(c + o), out);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(c + o + stride), _mm_srli_si128(out, 8));
  }
}

namespace {

// 32 pixels of StrengthSpacePixel from x.
inline void Space32(uint8_t* out, const uint8_t* above, const uint8_t* cur, const uint8_t* below,
                    const RampLanes& gate) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i c = Load32(cur);
  const __m256i n[8] = {Load32(above - 1), Load32(above), Load32(above + 1), Load32(cur - 1),
                        Load32(cur + 1),   Load32(below - 1), Load32(below), Load32(below + 1)};
  __m256i d = zero;
  __m256i slo = _mm256_unpacklo_epi8(c, zero), shi = _mm256_unpackhi_epi8(c, zero);
  const __m256i clo = slo, chi = shi;
  for (const __m256i& v : n) {
    d = _mm256_adds_epu8(d, _mm256_or_si256(_mm256_subs_epu8(c, v), _mm256_subs_epu8(v, c)));
    slo = _mm256_add_epi16(slo, _mm256_unpacklo_epi8(v, zero));
    shi = _mm256_add_epi16(shi, _mm256_unpackhi_epi8(v, zero));
  }
  const __m256i four = _mm256_set1_epi16(4), eight = _mm256_set1_epi16(8), mul = _mm256_set1_epi16(kMean9Mul);
  const __m256i mlo = _mm256_mulhi_epu16(_mm256_add_epi16(slo, four), mul);
  const __m256i mhi = _mm256_mulhi_epu16(_mm256_add_epi16(shi, four), mul);
  const __m256i glo = RampWeight16(_mm256_unpacklo_epi8(d, zero), gate);
  const __m256i ghi = RampWeight16(_mm256_unpackhi_epi8(d, zero), gate);
  const __m256i olo = _mm256_add_epi16(
      clo, _mm256_srai_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(mlo, clo), glo), eight), 4));
  const __m256i ohi = _mm256_add_epi16(
      chi, _mm256_srai_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(mhi, chi), ghi), eight), 4));
  // The unpacks split each 128-bit half; packing them back restores the order.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_packus_epi16(olo, ohi));
}

}  // namespace

void StrengthSpaceRow_avx2(uint8_t* out, const uint8_t* above, const uint8_t* cur, const uint8_t* below, int count,
                           const Ramp& gate) {
  if (count < 32) return StrengthSpaceRow_sse2(out, above, cur, below, count, gate);
  const RampLanes lanes(gate);
  for (int x = 0;; x += 32) {
    if (x > count - 32) x = count - 32;
    Space32(out + x, above + x, cur + x, below + x, lanes);
    if (x == count - 32) break;
  }
}

}  // namespace lumoconv2

#endif
