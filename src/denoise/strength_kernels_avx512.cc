// AVX-512 strength kernels: the scalar formulas on thirty-two 16-bit lanes (two
// block rows per step of the blend, 64 pixels per step of the spatial rule).
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include <cstddef>

#include "denoise/strength_kernels.h"
#include "denoise/strength_lanes.h"

namespace lumoconv2 {
namespace {

inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m512i Load64(const uint8_t* p) { return _mm512_loadu_si512(p); }

struct Avx512 {
  using V = __m512i;
  static V Set16(int16_t v) { return _mm512_set1_epi16(v); }
  static V Zero() { return _mm512_setzero_si512(); }
  static V Add16(V a, V b) { return _mm512_add_epi16(a, b); }
  static V Sub16(V a, V b) { return _mm512_sub_epi16(a, b); }
  static V Subs16u(V a, V b) { return _mm512_subs_epu16(a, b); }
  static V Abs16(V v) { return _mm512_abs_epi16(v); }
  static V Min16(V a, V b) { return _mm512_min_epi16(a, b); }
  static V Mullo16(V a, V b) { return _mm512_mullo_epi16(a, b); }
  static V Mulhi16u(V a, V b) { return _mm512_mulhi_epu16(a, b); }
  template <int N>
  static V Srli16(V a) { return _mm512_srli_epi16(a, N); }
  template <int N>
  static V Srai16(V a) { return _mm512_srai_epi16(a, N); }
  static V AbsDiff8(V a, V b) { return _mm512_sub_epi8(_mm512_max_epu8(a, b), _mm512_min_epu8(a, b)); }
  static V Adds8u(V a, V b) { return _mm512_adds_epu8(a, b); }
  static V Avg8u(V a, V b) { return _mm512_avg_epu8(a, b); }
  static V Unpacklo8(V a, V b) { return _mm512_unpacklo_epi8(a, b); }
  static V Unpackhi8(V a, V b) { return _mm512_unpackhi_epi8(a, b); }
  static V Packus16(V a, V b) { return _mm512_packus_epi16(a, b); }
  // Interleaved pairs, each summed by one multiply-add with ones.
  static void PairSums16(V a, V b, V* lo, V* hi) {
    const V ones = _mm512_set1_epi8(1);
    *lo = _mm512_maddubs_epi16(_mm512_unpacklo_epi8(a, b), ones);
    *hi = _mm512_maddubs_epi16(_mm512_unpackhi_epi8(a, b), ones);
  }
};

// Two block rows of 16 bytes, rows apart `stride`, widened to 16-bit lanes.
inline __m512i LoadRowPair16(const uint8_t* p, std::ptrdiff_t stride) {
  const __m256i rows = _mm256_inserti128_si256(_mm256_castsi128_si256(Load16(p)), Load16(p + stride), 1);
  return _mm512_cvtepu8_epi16(rows);
}

}  // namespace

void StrengthBlend_avx512(uint8_t* c, const uint8_t* p, const uint8_t* n, int stride, int rows,
                          const BlendWeights& w, int gateOlder, int gateNewer) {
  const BlendLanes<Avx512> k(w, gateOlder, gateNewer);
  const __m512i zero = _mm512_setzero_si512();
  for (int r = 0; r < rows; r += 2) {
    const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(r) * stride;
    const __m512i out = BlendLanesOf(LoadRowPair16(c + o, stride), LoadRowPair16(p + o, stride),
                                     LoadRowPair16(n + o, stride), k);
    // Saturated to bytes as the scalar model clamps.
    const __m256i bytes = _mm512_cvtusepi16_epi8(_mm512_max_epi16(out, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c + o), _mm256_castsi256_si128(bytes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c + o + stride), _mm256_extracti128_si256(bytes, 1));
  }
}

namespace {

// 64 pixels of StrengthSpacePixel from x (the unpacks split each 128-bit lane;
// packing them back restores the order).
inline void Space64(uint8_t* out, const uint8_t* above, const uint8_t* cur, const uint8_t* below,
                    const RampLanes<Avx512>& gate) {
  const __m512i n[8] = {Load64(above - 1), Load64(above), Load64(above + 1), Load64(cur - 1),
                        Load64(cur + 1),   Load64(below - 1), Load64(below), Load64(below + 1)};
  _mm512_storeu_si512(out, SpaceLanesOf(Load64(cur), n, gate));
}

}  // namespace

void StrengthSpaceRow_avx512(uint8_t* out, const uint8_t* above, const uint8_t* cur, const uint8_t* below,
                             int count, const Ramp& gate) {
  if (count < 64) return StrengthSpaceRow_avx2(out, above, cur, below, count, gate);
  const RampLanes<Avx512> lanes(gate);
  // The last step overlaps the one before it; out aliases no input, so the
  // overlapping pixels get the same values again.
  for (int x = 0;; x += 64) {
    if (x > count - 64) x = count - 64;
    Space64(out + x, above + x, cur + x, below + x, lanes);
    if (x == count - 64) break;
  }
}

namespace {

// Byte indices of two-table permutes: pairing U and V bytes (UVUV) for the
// low and high halves of 64 pixels, and splitting 128 paired bytes back into U
// and V.
struct PairIndices {
  uint8_t low[64], high[64], u[64], v[64];
};
constexpr PairIndices MakePairIndices() {
  PairIndices t{};
  for (int i = 0; i < 32; ++i) {
    t.low[2 * i] = static_cast<uint8_t>(i);
    t.low[2 * i + 1] = static_cast<uint8_t>(64 + i);
    t.high[2 * i] = static_cast<uint8_t>(32 + i);
    t.high[2 * i + 1] = static_cast<uint8_t>(96 + i);
  }
  for (int i = 0; i < 64; ++i) {
    t.u[i] = static_cast<uint8_t>(2 * i);
    t.v[i] = static_cast<uint8_t>(2 * i + 1);
  }
  return t;
}
constexpr PairIndices kPairIndices = MakePairIndices();

}  // namespace

void StrengthPairRow_avx512(uint8_t* out, const uint8_t* u, const uint8_t* v, int count) {
  const __m512i low = Load64(kPairIndices.low), high = Load64(kPairIndices.high);
  int x = 0;
  for (; x + 64 <= count; x += 64) {
    const __m512i a = Load64(u + x), b = Load64(v + x);
    _mm512_storeu_si512(out + 2 * x, _mm512_permutex2var_epi8(a, low, b));
    _mm512_storeu_si512(out + 2 * x + 64, _mm512_permutex2var_epi8(a, high, b));
  }
  StrengthPairRow_sse2(out + 2 * x, u + x, v + x, count - x);
}

void StrengthSplitRow_avx512(uint8_t* u, uint8_t* v, const uint8_t* in, int count) {
  const __m512i evens = Load64(kPairIndices.u), odds = Load64(kPairIndices.v);
  int x = 0;
  for (; x + 64 <= count; x += 64) {
    const __m512i a = Load64(in + 2 * x), b = Load64(in + 2 * x + 64);
    _mm512_storeu_si512(u + x, _mm512_permutex2var_epi8(a, evens, b));
    _mm512_storeu_si512(v + x, _mm512_permutex2var_epi8(a, odds, b));
  }
  StrengthSplitRow_sse2(u + x, v + x, in + 2 * x, count - x);
}

// AVX-512 blends, spatial rows and chroma pairing. SADs stay AVX2: rows
// gathered four to a register cost more inserts than the wider sums save.
// Half-pixel moves and the noise estimate's blocks stay SSE2.
const StrengthKernels kStrengthKernels_avx512 = {StrengthSad_avx2,        StrengthBlend_avx512, StrengthHalfPel_sse2,
                                                 StrengthSpaceRow_avx512, StrengthPairRow_avx512, StrengthSplitRow_avx512,
                                                 StrengthHighPass_sse2};

}  // namespace lumoconv2

#endif
