// SSE2 strength kernels: the scalar formulas on eight 16-bit lanes (sixteen
// pixels per step for the spatial rule), SADs by psadbw against references
// moved by half pixels in registers.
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
  static V Zero() { return _mm_setzero_si128(); }
  static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
  static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
  static V Subs16u(V a, V b) { return _mm_subs_epu16(a, b); }
  static V Abs16(V v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }
  static V Min16(V a, V b) { return _mm_min_epi16(a, b); }
  static V Mullo16(V a, V b) { return _mm_mullo_epi16(a, b); }
  static V Mulhi16u(V a, V b) { return _mm_mulhi_epu16(a, b); }
  template <int N>
  static V Srli16(V a) { return _mm_srli_epi16(a, N); }
  template <int N>
  static V Srai16(V a) { return _mm_srai_epi16(a, N); }
  static V AbsDiff8(V a, V b) { return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a)); }
  static V Adds8u(V a, V b) { return _mm_adds_epu8(a, b); }
  static V Avg8u(V a, V b) { return _mm_avg_epu8(a, b); }
  static V Unpacklo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
  static V Unpackhi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
  static V Packus16(V a, V b) { return _mm_packus_epi16(a, b); }
  static void PairSums16(V a, V b, V* lo, V* hi) {
    const V zero = _mm_setzero_si128();
    *lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    *hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
  }
};

}  // namespace

namespace {

// SAD against the half-pixel moved reference, the moved rows formed in
// registers. 16 wide: a row per step; 8 wide: two rows per register.
template <bool kHalfX, bool kHalfY>
int Sad16(const uint8_t* a, const uint8_t* ref, int stride) {
  __m128i s = _mm_setzero_si128();
  ForMovedRows<Sse2, kHalfX, kHalfY, 16>(ref, stride, Load16, [&](int r, __m128i moved) {
    s = _mm_add_epi64(s, _mm_sad_epu8(Load16(a + static_cast<std::ptrdiff_t>(r) * stride), moved));
  });
  return _mm_cvtsi128_si32(s) + _mm_cvtsi128_si32(_mm_srli_si128(s, 8));
}

template <bool kHalfX, bool kHalfY>
int Sad8(const uint8_t* a, const uint8_t* ref, int stride) {
  __m128i rows[8];
  ForMovedRows<Sse2, kHalfX, kHalfY, 8>(ref, stride, Load8, [&](int r, __m128i moved) { rows[r] = moved; });
  __m128i s = _mm_setzero_si128();
  for (int r = 0; r < 8; r += 2) {
    const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(r) * stride;
    const __m128i x = _mm_unpacklo_epi64(Load8(a + o), Load8(a + o + stride));
    s = _mm_add_epi64(s, _mm_sad_epu8(x, _mm_unpacklo_epi64(rows[r], rows[r + 1])));
  }
  return _mm_cvtsi128_si32(s) + _mm_cvtsi128_si32(_mm_srli_si128(s, 8));
}

// Both 8x8 blocks side by side, a row of each per register (the second
// block's rows `second` bytes after the first's).
template <bool kHalfX, bool kHalfY>
int SadPair(const uint8_t* a1, const uint8_t* ref1, std::ptrdiff_t aSecond, std::ptrdiff_t refSecond, int stride) {
  auto both = [](const uint8_t* p, std::ptrdiff_t second) {
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(Load8(p)), reinterpret_cast<const double*>(p + second)));
  };
  __m128i s = _mm_setzero_si128();
  ForMovedRows<Sse2, kHalfX, kHalfY, 8>(
      ref1, stride, [&](const uint8_t* p) { return both(p, refSecond); }, [&](int r, __m128i moved) {
        s = _mm_add_epi64(s, _mm_sad_epu8(both(a1 + static_cast<std::ptrdiff_t>(r) * stride, aSecond), moved));
      });
  return _mm_cvtsi128_si32(s) + _mm_cvtsi128_si32(_mm_srli_si128(s, 8));
}

}  // namespace

int StrengthSadPair_sse2(const uint8_t* a1, const uint8_t* ref1, const uint8_t* a2, const uint8_t* ref2, int stride,
                         bool halfX, bool halfY) {
  return WithHalfFlags(halfX, halfY, [&](auto hx, auto hy) {
    return SadPair<decltype(hx)::value, decltype(hy)::value>(a1, ref1, a2 - a1, ref2 - ref1, stride);
  });
}

int StrengthSad_sse2(const uint8_t* a, const uint8_t* ref, int stride, int size, bool halfX, bool halfY) {
  return WithHalfFlags(halfX, halfY, [&](auto hx, auto hy) {
    constexpr bool kX = decltype(hx)::value, kY = decltype(hy)::value;
    return size == 16 ? Sad16<kX, kY>(a, ref, stride) : Sad8<kX, kY>(a, ref, stride);
  });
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

template <int kSize, bool kHalfX, bool kHalfY>
void HalfPelBlock(uint8_t* dst, const uint8_t* src, int stride) {
  auto load = [](const uint8_t* p) { return kSize == 16 ? Load16(p) : Load8(p); };
  ForMovedRows<Sse2, kHalfX, kHalfY, kSize>(src, stride, load, [&](int r, __m128i moved) {
    uint8_t* out = dst + static_cast<std::ptrdiff_t>(r) * stride;
    if (kSize == 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), moved);
    } else {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), moved);
    }
  });
}

}  // namespace

void StrengthHalfPel_sse2(uint8_t* dst, const uint8_t* src, int stride, int size, bool halfX, bool halfY) {
  WithHalfFlags(halfX, halfY, [&](auto hx, auto hy) {
    constexpr bool kX = decltype(hx)::value, kY = decltype(hy)::value;
    if (size == 16) return HalfPelBlock<16, kX, kY>(dst, src, stride);
    HalfPelBlock<8, kX, kY>(dst, src, stride);
  });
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

const StrengthKernels kStrengthKernels_sse2 = {StrengthSad_sse2, StrengthSadPair_sse2, StrengthBlend_sse2,
                                               StrengthHalfPel_sse2, StrengthSpaceRow_sse2};

}  // namespace lumoconv2

#endif
