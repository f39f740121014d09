// SSE2 strength kernels: the scalar formulas on eight 16-bit lanes (sixteen
// pixels per step for the spatial rule), SADs by psadbw.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include <cstddef>

#include "denoise/strength_kernels.h"
#include "denoise/strength_lanes.h"

namespace lumoconv2 {
namespace {

inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

struct Sse2 {
  using V = __m128i;
  static V Set16(int16_t v) { return _mm_set1_epi16(v); }
  static V Set32(int v) { return _mm_set1_epi32(v); }
  static V Zero() { return _mm_setzero_si128(); }
  static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
  static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
  static V Abs16(V v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }
  static V Max16(V a, V b) { return _mm_max_epi16(a, b); }
  static V Min16(V a, V b) { return _mm_min_epi16(a, b); }
  static V Mullo16(V a, V b) { return _mm_mullo_epi16(a, b); }
  static V Mulhi16u(V a, V b) { return _mm_mulhi_epu16(a, b); }
  template <int N>
  static V Srli16(V a) { return _mm_srli_epi16(a, N); }
  template <int N>
  static V Srai16(V a) { return _mm_srai_epi16(a, N); }
  static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
  template <int N>
  static V Srai32(V a) { return _mm_srai_epi32(a, N); }
  static V Madd16(V a, V b) { return _mm_madd_epi16(a, b); }
  static V Unpacklo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
  static V Unpackhi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
  static V Packs32(V a, V b) { return _mm_packs_epi32(a, b); }
  static V AbsDiff8(V a, V b) { return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a)); }
  static V Adds8u(V a, V b) { return _mm_adds_epu8(a, b); }
  static V Unpacklo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
  static V Unpackhi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
  static V Packus16(V a, V b) { return _mm_packus_epi16(a, b); }
};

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
  const BlendLanes<Sse2> k(w, gateOlder, gateNewer);
  for (int r = 0; r < size; ++r) {
    const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(r) * stride;
    for (int x = 0; x < size; x += 8) {
      const __m128i cv = _mm_unpacklo_epi8(Load8(c + o + x), zero);
      const __m128i pv = _mm_unpacklo_epi8(Load8(p + o + x), zero);
      const __m128i nv = _mm_unpacklo_epi8(Load8(n + o + x), zero);
      const __m128i out = BlendLanesOf(cv, pv, nv, k);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(c + o + x), _mm_packus_epi16(out, out));
    }
  }
}

namespace {

template <int kSize>
void HalfPelBlock(uint8_t* dst, const uint8_t* src, int stride, bool halfX, bool halfY) {
  auto load = [](const uint8_t* p) { return kSize == 16 ? Load16(p) : Load8(p); };
  auto row = [&](const uint8_t* p) { return halfX ? _mm_avg_epu8(load(p), load(p + 1)) : load(p); };
  __m128i top = row(src);
  for (int r = 0; r < kSize; ++r) {
    const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(r) * stride;
    __m128i out = top;
    if (halfY) {
      const __m128i bottom = row(src + o + stride);
      out = _mm_avg_epu8(top, bottom);
      top = bottom;
    } else if (r + 1 < kSize) {
      top = row(src + o + stride);
    }
    if (kSize == 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + o), out);
    } else {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + o), out);
    }
  }
}

}  // namespace

void StrengthHalfPel_sse2(uint8_t* dst, const uint8_t* src, int stride, int size, bool halfX, bool halfY) {
  if (size == 16) return HalfPelBlock<16>(dst, src, stride, halfX, halfY);
  HalfPelBlock<8>(dst, src, stride, halfX, halfY);
}

namespace {

// Sixteen pixels of StrengthSpacePixel from x.
inline void Space16(uint8_t* out, const uint8_t* above, const uint8_t* cur, const uint8_t* below,
                    const RampLanes<Sse2>& gate) {
  const __m128i n[8] = {Load16(above - 1), Load16(above), Load16(above + 1), Load16(cur - 1),
                        Load16(cur + 1),   Load16(below - 1), Load16(below), Load16(below + 1)};
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), SpaceLanesOf(Load16(cur), n, gate));
}

}  // namespace

void StrengthSpaceRow_sse2(uint8_t* out, const uint8_t* above, const uint8_t* cur, const uint8_t* below, int count,
                           const Ramp& gate) {
  if (count < 16) return StrengthSpaceRow_c(out, above, cur, below, count, gate);
  const RampLanes<Sse2> lanes(gate);
  // The last step overlaps the one before it; out aliases no input, so the
  // overlapping pixels get the same values again.
  for (int x = 0;; x += 16) {
    if (x > count - 16) x = count - 16;
    Space16(out + x, above + x, cur + x, below + x, lanes);
    if (x == count - 16) break;
  }
}

const StrengthKernels kStrengthKernels_sse2 = {StrengthSad16_sse2, StrengthSad8_sse2, StrengthBlend_sse2,
                                               StrengthHalfPel_sse2, StrengthSpaceRow_sse2};

}  // namespace lumoconv2

#endif
