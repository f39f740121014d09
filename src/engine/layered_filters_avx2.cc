// AVX2 luma-segment curves by integer arithmetic (see layered_filters_linear.h):
// 8 pixels per step, the luma index on bytes, the curves in 16-bit lanes.
#include "common/cpu.h"
#include "engine/layered_filters_linear.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include <type_traits>

namespace lumoconv2 {
namespace {

struct Lanes {
  __m256i raise, lower;   // byte offsets: clamp(v + s) = (v +sat raise) -sat lower
  __m256i base, segment;  // weights F
  explicit Lanes(const LinearCurves& c)
      : raise(_mm256_set1_epi8(static_cast<char>(c.offset > 0 ? c.offset : 0))),
        lower(_mm256_set1_epi8(static_cast<char>(c.offset < 0 ? -c.offset : 0))),
        base(_mm256_set1_epi16(static_cast<short>(c.base))),
        segment(_mm256_set1_epi16(static_cast<short>(c.segment))) {}
};

// floor(d * f / 2^14) for |d| <= 255.
inline __m256i Scale(__m256i d, __m256i f) { return _mm256_mulhi_epi16(_mm256_slli_epi16(d, 2), f); }

// 4n per 16-bit lane of the pixels that unpacking the low (high) 8 bytes of
// each 128-bit half of f gives, n = (B + 2G + R) >> 4 from the bytes of f.
inline void Pivots(__m256i f, __m256i* low, __m256i* high) {
  const __m256i sums = _mm256_madd_epi16(_mm256_maddubs_epi16(f, _mm256_set1_epi32(0x00010201)),
                                         _mm256_set1_epi16(1));
  const __m256i pivots = _mm256_slli_epi32(_mm256_srli_epi32(sums, 4), 2);
  *low = _mm256_shuffle_epi8(pivots, _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5,  //
                                                      0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5));
  *high = _mm256_shuffle_epi8(pivots, _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13,  //
                                                       8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13));
}

// Segment curve values (not yet clamped) of clamped-offset lanes c with pivots 4n.
template <bool kClampBase>
inline __m256i SegmentLanes(__m256i c, __m256i pivot, const Lanes& w) {
  const __m256i c128 = _mm256_set1_epi16(128);
  __m256i base = _mm256_add_epi16(Scale(_mm256_sub_epi16(c, c128), w.base), c128);
  if (kClampBase) base = _mm256_min_epi16(_mm256_max_epi16(base, _mm256_setzero_si256()), _mm256_set1_epi16(255));
  return _mm256_add_epi16(Scale(_mm256_sub_epi16(base, pivot), w.segment), pivot);
}

// The segment curves of 8 pixels as bytes; byte 3 of each pixel taken from f.
template <bool kOffset, bool kClampBase>
inline __m256i Segments(__m256i f, const Lanes& w) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i low, high;
  Pivots(f, &low, &high);
  const __m256i c = kOffset ? _mm256_subs_epu8(_mm256_adds_epu8(f, w.raise), w.lower) : f;
  const __m256i y = _mm256_packus_epi16(SegmentLanes<kClampBase>(_mm256_unpacklo_epi8(c, zero), low, w),
                                        SegmentLanes<kClampBase>(_mm256_unpackhi_epi8(c, zero), high, w));
  return _mm256_blendv_epi8(y, f, _mm256_set1_epi32(static_cast<int>(0xff000000u)));
}

template <bool kOffset, bool kClampBase>
void CurveScreenLoop(const LinearCurves& curves, bool plain, uint8_t* frame, const uint8_t* mask,
                     std::size_t pixels) {
  const Lanes w(curves);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ones = _mm256_set1_epi8(-1);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xff000000u));
  for (std::size_t i = 0; i < pixels; i += 8) {
    __m256i* p = reinterpret_cast<__m256i*>(frame + i * 4);
    const __m256i f = _mm256_loadu_si256(p);
    const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + i * 4));
    const __m256i y = Segments<kOffset, kClampBase>(f, w);
    __m256i out;
    if (plain) {
      // 255 - ((255 - m)(255 - y) >> 8) on bytes 0..2, byte 3 kept
      const __m256i iy = _mm256_xor_si256(y, ones), im = _mm256_xor_si256(m, ones);
      const __m256i lo =
          _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(iy, zero), _mm256_unpacklo_epi8(im, zero)), 8);
      const __m256i hi =
          _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(iy, zero), _mm256_unpackhi_epi8(im, zero)), 8);
      out = _mm256_blendv_epi8(_mm256_xor_si256(_mm256_packus_epi16(lo, hi), ones), f, alpha);
    } else {
      // min(y + m - (y * m >> 8), 255) on all four bytes
      auto screen = [](__m256i a, __m256i b) {
        return _mm256_sub_epi16(_mm256_add_epi16(a, b), _mm256_srli_epi16(_mm256_mullo_epi16(a, b), 8));
      };
      out = _mm256_packus_epi16(screen(_mm256_unpacklo_epi8(y, zero), _mm256_unpacklo_epi8(m, zero)),
                                screen(_mm256_unpackhi_epi8(y, zero), _mm256_unpackhi_epi8(m, zero)));
    }
    _mm256_storeu_si256(p, out);
  }
}

template <bool kOffset, bool kClampBase>
void SegmentsLoop(const LinearCurves& curves, uint8_t* frame, std::size_t pixels) {
  const Lanes w(curves);
  for (std::size_t i = 0; i < pixels; i += 8) {
    __m256i* p = reinterpret_cast<__m256i*>(frame + i * 4);
    _mm256_storeu_si256(p, Segments<kOffset, kClampBase>(_mm256_loadu_si256(p), w));
  }
}

// Calls run(offset, clampBase) with the std::bool_constant pair of the curves.
template <class Run>
void ForCurves(const LinearCurves& c, Run run) {
  if (c.offset != 0)
    c.baseInRange ? run(std::true_type{}, std::false_type{}) : run(std::true_type{}, std::true_type{});
  else
    c.baseInRange ? run(std::false_type{}, std::false_type{}) : run(std::false_type{}, std::true_type{});
}

}  // namespace

void LinearCurveScreen_avx2(const LinearCurves& curves, bool plain, uint8_t* frame, const uint8_t* mask,
                            std::size_t pixels) {
  ForCurves(curves, [&](auto offset, auto clamp) {
    CurveScreenLoop<decltype(offset)::value, decltype(clamp)::value>(curves, plain, frame, mask, pixels);
  });
}

void LinearSegments_avx2(const LinearCurves& curves, uint8_t* frame, std::size_t pixels) {
  ForCurves(curves, [&](auto offset, auto clamp) {
    SegmentsLoop<decltype(offset)::value, decltype(clamp)::value>(curves, frame, pixels);
  });
}

void DarkenFixed_avx2(uint8_t* frame, const uint8_t* mask, std::size_t pixels) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ones = _mm256_set1_epi8(-1);
  for (std::size_t i = 0; i < pixels; i += 8) {
    __m256i* p = reinterpret_cast<__m256i*>(frame + i * 4);
    const __m256i f = _mm256_loadu_si256(p);
    const __m256i im = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + i * 4)), ones);
    const __m256i lo = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(f, zero), _mm256_unpacklo_epi8(im, zero)), 8);
    const __m256i hi = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(f, zero), _mm256_unpackhi_epi8(im, zero)), 8);
    _mm256_storeu_si256(p, _mm256_packus_epi16(lo, hi));
  }
}

}  // namespace lumoconv2

#endif
