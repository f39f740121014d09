// AVX2 strength kernels: the scalar formulas on sixteen 16-bit lanes (a block
// row per step of the blend, 32 pixels per step of the spatial rule), SADs two
// rows per step.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include <cstddef>

#include "denoise/strength_kernels.h"
#include "denoise/strength_lanes.h"

namespace lumoconv2 {
namespace {

inline __m256i Load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// The operations that the shared lane templates take as their parameter, so the blend, the spatial
// rule and the half-pixel moves are written once for several register widths. Unpacks and packs
// work within each 128-bit half.
struct Avx2 {
  using V = __m256i;
  static V Set16(int16_t v) { return _mm256_set1_epi16(v); }
  static V Zero() { return _mm256_setzero_si256(); }
  static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
  static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
  // Saturates at 0, which gives the max(t1 - a, 0) form of a ramp without a compare.
  static V Subs16u(V a, V b) { return _mm256_subs_epu16(a, b); }
  static V Abs16(V v) { return _mm256_abs_epi16(v); }
  static V Min16(V a, V b) { return _mm256_min_epi16(a, b); }
  // Keeps the low 16 bits only, which is exact for ramp products because MakeRamp holds t1 * slope
  // below 2^15.
  static V Mullo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
  // The high half is the product >> 16, the form of the rounded mean: nine pixels of 100 give 904
  // * 7282 >> 16 = 100.
  static V Mulhi16u(V a, V b) { return _mm256_mulhi_epu16(a, b); }
  template <int N>
  static V Srli16(V a) { return _mm256_srli_epi16(a, N); }
  template <int N>
  static V Srai16(V a) { return _mm256_srai_epi16(a, N); }
  // One of the two saturating differences is always 0, so OR yields the distance: 10 and 13 give 0
  // | 3 = 3.
  static V AbsDiff8(V a, V b) { return _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a)); }
  static V Adds8u(V a, V b) { return _mm256_adds_epu8(a, b); }
  static V Avg8u(V a, V b) { return _mm256_avg_epu8(a, b); }
  static V Unpacklo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
  static V Unpackhi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
  // Signed lanes are clamped to 0..255, so a blend result outside the pixel range needs no
  // separate clamp.
  static V Packus16(V a, V b) { return _mm256_packus_epi16(a, b); }
  // Interleaved pairs, each summed by one multiply-add with ones.
  static void PairSums16(V a, V b, V* lo, V* hi) {
    // The multiply-add takes unsigned by signed bytes and saturates at 16 bits signed; a pair sums
    // to at most 510, so nothing is lost.
    const V ones = _mm256_set1_epi8(1);
    *lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), ones);
    *hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), ones);
  }
};

// Packing the two halves as separate 128-bit operands keeps the pixels in order, where a 256-bit
// pack would need a permute afterwards. Values are clamped on the way: -3 becomes 0 and 260
// becomes 255.
inline __m128i Pack16(__m256i v) {
  return _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

}  // namespace

void StrengthBlend_avx2(uint8_t* c, const uint8_t* p, const uint8_t* n, int stride, int rows,
                        const BlendWeights& w, int gateOlder, int gateNewer) {
  const BlendLanes<Avx2> k(w, gateOlder, gateNewer);
  for (int r = 0; r < rows; ++r) {
    const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(r) * stride;
    // Sixteen bytes are widened to 16-bit lanes because the differences to c are signed. The loads
    // are unaligned, as a motion vector can put a reference block at any byte.
    auto load = [o](const uint8_t* q) {
      return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + o)));
    };
    const __m256i out = BlendLanesOf(load(c), load(p), load(n), k);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c + o), Pack16(out));
  }
}

namespace {

// Rows r and r + kRows / 2 of a block in one register: the half-pixel rows of
// both halves are carried down together, kRows / 2 steps for the block.
inline __m256i RowPair(const uint8_t* p, std::ptrdiff_t half) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + half)), 1);
}

// The half-pixel flags and the height are template arguments, so the row loop carries no branches
// on them. For 16 rows, step r handles rows r and r + 8.
template <bool kHalfX, bool kHalfY, int kRows>
int Sad16(const uint8_t* a, const uint8_t* ref, int stride, int step) {
  const std::ptrdiff_t half = static_cast<std::ptrdiff_t>(kRows / 2) * stride;
  auto load = [half](const uint8_t* p) { return RowPair(p, half); };
  __m256i s = _mm256_setzero_si256();
  ForMovedRows<Avx2, kHalfX, kHalfY, kRows / 2>(ref, stride, step, load, [&](int r, __m256i moved) {
    s = _mm256_add_epi64(s, _mm256_sad_epu8(RowPair(a + static_cast<std::ptrdiff_t>(r) * stride, half), moved));
  });
  // The SAD instruction leaves four partial sums in 64-bit lanes; they are folded to two, then to
  // one. The total is at most 256 * 255 = 65280, so the low 32 bits hold it.
  const __m128i t = _mm_add_epi64(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
  return _mm_cvtsi128_si32(t) + _mm_cvtsi128_si32(_mm_srli_si128(t, 8));
}

}  // namespace

int StrengthSad_avx2(const uint8_t* a, const uint8_t* ref, int stride, int rows, int step, bool halfX, bool halfY) {
  // Turns the two run-time flags into types whose value is a constant, which selects one of four
  // instantiations for each height.
  return WithHalfFlags(halfX, halfY, [&](auto hx, auto hy) {
    constexpr bool kX = decltype(hx)::value, kY = decltype(hy)::value;
    // Any height other than 16 is handled as 8, so callers must pass one of these two.
    return rows == 16 ? Sad16<kX, kY, 16>(a, ref, stride, step) : Sad16<kX, kY, 8>(a, ref, stride, step);
  });
}

namespace {

// 32 pixels of StrengthSpacePixel from x (the unpacks split each 128-bit half;
// packing them back restores the order).
inline void Space32(uint8_t* out, const uint8_t* above, const uint8_t* cur, const uint8_t* below,
                    const RampLanes<Avx2>& gate) {
  // The eight neighbours in the scalar order. The offsets of one pixel reach a column beyond the
  // 32 on either side.
  const __m256i n[8] = {Load32(above - 1), Load32(above), Load32(above + 1), Load32(cur - 1),
                        Load32(cur + 1),   Load32(below - 1), Load32(below), Load32(below + 1)};
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), SpaceLanesOf(Load32(cur), n, gate));
}

}  // namespace

void StrengthSpaceRow_avx2(uint8_t* out, const uint8_t* above, const uint8_t* cur, const uint8_t* below, int count,
                           const Ramp& gate) {
  // The loop below ends with a step at count - 32, which would lie before the row for shorter
  // counts.
  if (count < 32) return StrengthSpaceRow_sse2(out, above, cur, below, count, gate);
  const RampLanes<Avx2> lanes(gate);
  for (int x = 0;; x += 32) {
    // The last step moves back to end exactly at count: for 70 pixels the steps start at 0, 32 and
    // 38. Pixels 38 to 63 are computed twice with the same result, since out does not alias the
    // inputs.
    if (x > count - 32) x = count - 32;
    Space32(out + x, above + x, cur + x, below + x, lanes);
    if (x == count - 32) break;
  }
}

// AVX2 SADs, blends and spatial rows; half-pixel moves and chroma pairing stay
// SSE2.
const StrengthKernels kStrengthKernels_avx2 = {StrengthSad_avx2,      StrengthBlend_avx2,   StrengthHalfPel_sse2,
                                               StrengthSpaceRow_avx2, StrengthPairRow_sse2, StrengthSplitRow_sse2,
                                               StrengthHighPass_sse2};

}  // namespace lumoconv2

#endif
