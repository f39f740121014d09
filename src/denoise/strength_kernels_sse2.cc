// SSE2 strength kernels: the scalar formulas on eight 16-bit lanes (a block
// row in two halves, sixteen pixels per step for the spatial rule), SADs by
// psadbw against references moved by half pixels in registers.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include <cstddef>

#include "denoise/strength_kernels.h"
#include "denoise/strength_lanes.h"

namespace lumoconv2 {
namespace {

// Each kernel here loads 16 bytes at a time without alignment demands, widens them to 16-bit lanes
// where the arithmetic needs it and packs the result back to bytes. The formulas live in the
// shared templates, which take their instructions from the Sse2 struct, so a change to one of its
// operations reaches the blend, spatial and half-pixel kernels alike. Row kernels work in steps of
// 16 pixels and differ in how they end: the spatial one repeats a few pixels, while pairing and
// splitting pass the rest to scalar code. Nothing is kept between calls, and callers reach the
// functions through the table at the end.
inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

struct Sse2 {
  using V = __m128i;
  static V Set16(int16_t v) { return _mm_set1_epi16(v); }
  static V Zero() { return _mm_setzero_si128(); }
  static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
  static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
  static V Subs16u(V a, V b) { return _mm_subs_epu16(a, b); }
  // SSE2 has no 16-bit absolute value, so the larger of v and -v is taken. -32768 would stay
  // negative, but the pixel differences passed in lie within -255 .. 255.
  static V Abs16(V v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }
  static V Min16(V a, V b) { return _mm_min_epi16(a, b); }
  static V Mullo16(V a, V b) { return _mm_mullo_epi16(a, b); }
  static V Mulhi16u(V a, V b) { return _mm_mulhi_epu16(a, b); }
  template <int N>
  static V Srli16(V a) { return _mm_srli_epi16(a, N); }
  template <int N>
  static V Srai16(V a) { return _mm_srai_epi16(a, N); }
  // One of the two saturating subtractions is zero, so OR yields the distance: 10 and 13 give 0 |
  // 3 = 3.
  static V AbsDiff8(V a, V b) { return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a)); }
  static V Adds8u(V a, V b) { return _mm_adds_epu8(a, b); }
  static V Avg8u(V a, V b) { return _mm_avg_epu8(a, b); }
  static V Unpacklo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
  static V Unpackhi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
  static V Packus16(V a, V b) { return _mm_packus_epi16(a, b); }
  // Widening comes before the addition because a pair can reach 510, too much for a byte.
  static void PairSums16(V a, V b, V* lo, V* hi) {
    const V zero = _mm_setzero_si128();
    *lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    *hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
  }
};

}  // namespace

namespace {

// SAD against the half-pixel moved reference, the moved rows formed in
// registers, a row per step.
template <bool kHalfX, bool kHalfY, int kRows>
int Sad16(const uint8_t* a, const uint8_t* ref, int stride, int step) {
  // psadbw leaves one sum per eight bytes in each 64-bit half. Sixteen rows give at most 32640 per
  // half, so reading the low 32 bits of each is enough.
  __m128i s = _mm_setzero_si128();
  ForMovedRows<Sse2, kHalfX, kHalfY, kRows>(ref, stride, step, Load16, [&](int r, __m128i moved) {
    s = _mm_add_epi64(s, _mm_sad_epu8(Load16(a + static_cast<std::ptrdiff_t>(r) * stride), moved));
  });
  return _mm_cvtsi128_si32(s) + _mm_cvtsi128_si32(_mm_srli_si128(s, 8));
}

// Averages round up, first across and then down: rows 10, 11 and 10, 10 give 11 and 10, then 11. A
// vertical move also reads the row below the block, a horizontal one `step` bytes past its right
// edge.
template <int kRows, bool kHalfX, bool kHalfY>
void HalfPelBlock(uint8_t* dst, const uint8_t* src, int stride, int step) {
  ForMovedRows<Sse2, kHalfX, kHalfY, kRows>(src, stride, step, Load16, [&](int r, __m128i moved) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + static_cast<std::ptrdiff_t>(r) * stride), moved);
  });
}

}  // namespace

int StrengthSad_sse2(const uint8_t* a, const uint8_t* ref, int stride, int rows, int step, bool halfX, bool halfY) {
  // The flags arrive as types, so the half-pixel choice is made once per block and not per row.
  // Any `rows` other than 16 runs the eight-row version.
  return WithHalfFlags(halfX, halfY, [&](auto hx, auto hy) {
    constexpr bool kX = decltype(hx)::value, kY = decltype(hy)::value;
    return rows == 16 ? Sad16<kX, kY, 16>(a, ref, stride, step) : Sad16<kX, kY, 8>(a, ref, stride, step);
  });
}

// Blends in place: c is both the input and the output, and all three pictures share one stride.
void StrengthBlend_sse2(uint8_t* c, const uint8_t* p, const uint8_t* n, int stride, int rows,
                        const BlendWeights& w, int gateOlder, int gateNewer) {
  const __m128i zero = _mm_setzero_si128();
  const BlendLanes<Sse2> k(w, gateOlder, gateNewer);
  for (int r = 0; r < rows; ++r) {
    const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(r) * stride;
    const __m128i cv = Load16(c + o), pv = Load16(p + o), nv = Load16(n + o);
    const __m128i lo = BlendLanesOf(_mm_unpacklo_epi8(cv, zero), _mm_unpacklo_epi8(pv, zero),
                                    _mm_unpacklo_epi8(nv, zero), k);
    const __m128i hi = BlendLanesOf(_mm_unpackhi_epi8(cv, zero), _mm_unpackhi_epi8(pv, zero),
                                    _mm_unpackhi_epi8(nv, zero), k);
    // Packing undoes the low/high split and clamps each lane to 0 .. 255.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c + o), _mm_packus_epi16(lo, hi));
  }
}

void StrengthHalfPel_sse2(uint8_t* dst, const uint8_t* src, int stride, int rows, int step, bool halfX, bool halfY) {
  WithHalfFlags(halfX, halfY, [&](auto hx, auto hy) {
    constexpr bool kX = decltype(hx)::value, kY = decltype(hy)::value;
    if (rows == 16) return HalfPelBlock<16, kX, kY>(dst, src, stride, step);
    HalfPelBlock<8, kX, kY>(dst, src, stride, step);
  });
}

namespace {

// Sixteen pixels of StrengthSpacePixel from x.
inline void Space16(uint8_t* out, const uint8_t* above, const uint8_t* cur, const uint8_t* below,
                    const RampLanes<Sse2>& gate) {
  // Reads one pixel beyond both ends of the sixteen in all three rows, so the caller's rows need a
  // readable neighbour on each side.
  const __m128i n[8] = {Load16(above - 1), Load16(above), Load16(above + 1), Load16(cur - 1),
                        Load16(cur + 1),   Load16(below - 1), Load16(below), Load16(below + 1)};
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), SpaceLanesOf(Load16(cur), n, gate));
}

}  // namespace

void StrengthSpaceRow_sse2(uint8_t* out, const uint8_t* above, const uint8_t* cur, const uint8_t* below, int count,
                           const Ramp& gate) {
  // With fewer than 16 pixels the overlapping last step would start before the row.
  if (count < 16) return StrengthSpaceRow_c(out, above, cur, below, count, gate);
  const RampLanes<Sse2> lanes(gate);
  // The last step overlaps the one before it; out aliases no input, so the
  // overlapping pixels get the same values again.
  for (int x = 0;; x += 16) {
    // For count 40 the steps start at 0, 16 and 24, so pixels 24 .. 31 are written twice.
    if (x > count - 16) x = count - 16;
    Space16(out + x, above + x, cur + x, below + x, lanes);
    // The exit test must follow the step: the clamp above would otherwise pull x back and repeat
    // the last position forever.
    if (x == count - 16) break;
  }
}

void StrengthPairRow_sse2(uint8_t* out, const uint8_t* u, const uint8_t* v, int count) {
  int x = 0;
  for (; x + 16 <= count; x += 16) {
    const __m128i a = Load16(u + x), b = Load16(v + x);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x), _mm_unpacklo_epi8(a, b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x + 16), _mm_unpackhi_epi8(a, b));
  }
  // Takes the last 0 .. 15 pairs; count 40 leaves it 8.
  StrengthPairRow_c(out + 2 * x, u + x, v + x, count - x);
}

void StrengthSplitRow_sse2(uint8_t* u, uint8_t* v, const uint8_t* in, int count) {
  // Keeps the even bytes, which are U. Without the mask a lane with a large V byte would count as
  // negative and pack to 0.
  const __m128i low = _mm_set1_epi16(0xff);
  int x = 0;
  for (; x + 16 <= count; x += 16) {
    const __m128i a = Load16(in + 2 * x), b = Load16(in + 2 * x + 16);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u + x),
                     _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x), _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
  }
  StrengthSplitRow_c(u + x, v + x, in + 2 * x, count - x);
}

// Returns the block's sum of |4c - left - right - up - down|, at most 65280, and reads one pixel
// around the 8x8 block. The sum is returned even when `clipped` is set, and that flag looks at the
// 64 block pixels alone, not at the surrounding ones.
int StrengthHighPass_sse2(const uint8_t* block, int stride, bool* clipped) {
  const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi8(static_cast<char>(-1));
  auto load8 = [&](const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); };
  auto wide = [&](const uint8_t* p) { return _mm_unpacklo_epi8(load8(p), zero); };
  // Eight rows of eight at most 1020 each stay within 16-bit lanes.
  __m128i sum = zero, ends = zero;
  for (int y = 0; y < 8; ++y) {
    const uint8_t* row = block + static_cast<std::ptrdiff_t>(y) * stride;
    const __m128i bytes = load8(row);
    // Marks pixels equal to 0 or 255 and gathers them over the rows. The unused upper bytes are
    // zero and match too, hence the mask on the result.
    ends = _mm_or_si128(ends, _mm_or_si128(_mm_cmpeq_epi8(bytes, zero), _mm_cmpeq_epi8(bytes, top)));
    const __m128i around = _mm_add_epi16(_mm_add_epi16(wide(row - 1), wide(row + 1)),
                                         _mm_add_epi16(wide(row - stride), wide(row + stride)));
    // A pixel of 100 with neighbours 90, 100, 100 and 104 gives 400 - 394 = 6.
    const __m128i d = _mm_sub_epi16(_mm_slli_epi16(_mm_unpacklo_epi8(bytes, zero), 2), around);
    sum = _mm_add_epi16(sum, _mm_max_epi16(d, _mm_sub_epi16(zero, d)));
  }
  // Only the low eight bytes of `ends` hold pixels.
  *clipped = (_mm_movemask_epi8(ends) & 0xff) != 0;
  // Adds neighbouring lanes into 32 bits, since the total can exceed a signed 16-bit lane; two
  // folds then bring the four partial sums into the lowest lane.
  __m128i s = _mm_madd_epi16(sum, _mm_set1_epi16(1));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(1, 0, 3, 2)));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(s);
}

// The entries are positional, so their order must follow the members of StrengthKernels.
const StrengthKernels kStrengthKernels_sse2 = {StrengthSad_sse2,      StrengthBlend_sse2,   StrengthHalfPel_sse2,
                                               StrengthSpaceRow_sse2, StrengthPairRow_sse2, StrengthSplitRow_sse2,
                                               StrengthHighPass_sse2};

}  // namespace lumoconv2

#endif
