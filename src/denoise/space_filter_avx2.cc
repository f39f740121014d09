// AVX2 spatial filter: bands of sixteen rows, rows 0-7 in the low 128-bit half
// and rows 8-15 in the high half (see space_filter_lanes.h); the partials of
// rows i and 8 + i are computed together.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include "denoise/space_filter_lanes.h"

namespace lumoconv2 {
namespace {

// Unaligned loads, since pieces start at column 1 and then every 16 pixels. The cast leaves the
// upper half undefined until the insert fills it.
inline __m256i Load2(const uint8_t* lo, const uint8_t* hi) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(Load16(lo)), Load16(hi), 1);
}

// Both targets must be 16-byte aligned. Piece's arrays are 32-byte aligned and element 8 lies 16
// bytes in, so ct, ct + 8, s7 and s7 + 8 qualify.
inline void Store2(int16_t* lo, int16_t* hi, __m256i v) {
  _mm_store_si128(reinterpret_cast<__m128i*>(lo), _mm256_castsi256_si128(v));
  _mm_store_si128(reinterpret_cast<__m128i*>(hi), _mm256_extracti128_si256(v, 1));
}

// Partial16 for two rows' pieces at once (p0 in the low half, p1 in the high).
// S7 sums byte pairs by multiply-adds: (up-left, up), (up-right, right),
// (down-left, down) with weights 1, 1 and (down-right, centre) with 1, 4.
inline void Partial16x2(const uint8_t* p0, const uint8_t* p1, int stride, Piece& out0, Piece& out1) {
  const __m256i c = Load2(p0, p1);
  // The pairing in sums relies on this order, up-left to down-right. The left neighbour is absent
  // because its filtered value exists only once the lanes reach it.
  const std::ptrdiff_t offsets[7] = {-stride - 1, -stride, -stride + 1, 1, stride - 1, stride, stride + 1};
  __m256i n[7];
  __m256i d7 = _mm256_setzero_si256();
  for (int k = 0; k < 7; ++k) {
    n[k] = Load2(p0 + offsets[k], p1 + offsets[k]);
    // One of the two saturating differences is zero, so the OR is |c - n|. The sum sticks at 255,
    // which still gives T = 0.
    d7 = _mm256_adds_epu8(d7, _mm256_or_si256(_mm256_subs_epu8(c, n[k]), _mm256_subs_epu8(n[k], c)));
  }
  // Each 16-bit weight holds two bytes, the low one for the first pixel of a pair: 0x0401 is 1 for
  // down-right and 4 for the centre. The largest pair sum, 255 + 4 * 255 = 1275, is far from
  // saturating.
  const __m256i ones = _mm256_set1_epi16(0x0101), oneFour = _mm256_set1_epi16(0x0401);
  const __m256i six = _mm256_set1_epi16(6);
  // The byte unpacks work within each 128-bit half, so the two rows never mix. On a flat area of
  // 100 the pairs give 200 + 200 + 200 + 500, plus 6 = 1106; adding left = 100 later makes 1206,
  // and 1206 / 12 gives 100 again.
  const auto sums = [&](auto unpack) {
    const __m256i a = _mm256_maddubs_epi16(unpack(n[0], n[1]), ones);
    const __m256i b = _mm256_maddubs_epi16(unpack(n[2], n[3]), ones);
    const __m256i d = _mm256_maddubs_epi16(unpack(n[4], n[5]), ones);
    const __m256i e = _mm256_maddubs_epi16(unpack(n[6], c), oneFour);
    return _mm256_add_epi16(_mm256_add_epi16(a, b), _mm256_add_epi16(_mm256_add_epi16(d, e), six));
  };
  const __m256i slo = sums([](__m256i x, __m256i y) { return _mm256_unpacklo_epi8(x, y); });
  const __m256i shi = sums([](__m256i x, __m256i y) { return _mm256_unpackhi_epi8(x, y); });
  const __m256i t = _mm256_subs_epu8(_mm256_set1_epi8(80), d7);
  // With c as the low byte and T as the high one, c = 100 and T = 50 become 12900. T is at most
  // 80, so the value stays positive as int16_t.
  Store2(out0.ct, out1.ct, _mm256_unpacklo_epi8(c, t));
  Store2(out0.ct + 8, out1.ct + 8, _mm256_unpackhi_epi8(c, t));
  Store2(out0.s7, out1.s7, slo);
  Store2(out0.s7 + 8, out1.s7 + 8, shi);
}

// The Ops for sixteen lanes. Unpacks act inside each 128-bit half, so one Transpose8 call does two
// separate 8 x 8 blocks, rows 0-7 and rows 8-15.
struct Avx2Lanes {
  using V = __m256i;
  static constexpr int kRows = 16;
  static V Zero() { return _mm256_setzero_si256(); }
  static V Set16(int16_t v) { return _mm256_set1_epi16(v); }
  static V Load16(const int16_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store16(int16_t* p, V v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }
  static V Load8(const Piece* piece, int i, int16_t (Piece::*field)[kPiece], int col) {
    const __m128i lo = _mm_load_si128(reinterpret_cast<const __m128i*>((piece[i].*field) + col));
    const __m128i hi = _mm_load_si128(reinterpret_cast<const __m128i*>((piece[8 + i].*field) + col));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
  }
  static V Unpacklo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
  static V Unpackhi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
  static V Unpacklo32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
  static V Unpackhi32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
  static V Unpacklo64(V a, V b) { return _mm256_unpacklo_epi64(a, b); }
  static V Unpackhi64(V a, V b) { return _mm256_unpackhi_epi64(a, b); }
  static V Add(V a, V b) { return _mm256_add_epi16(a, b); }
  static V And(V a, V b) { return _mm256_and_si256(a, b); }
  static V Shr8(V a) { return _mm256_srli_epi16(a, 8); }
  static V Sub(V a, V b) { return _mm256_sub_epi16(a, b); }
  static V Max(V a, V b) { return _mm256_max_epi16(a, b); }
  static V Min(V a, V b) { return _mm256_min_epi16(a, b); }
  static V Mulhi(V a, V b) { return _mm256_mulhi_epu16(a, b); }
  static V Greater(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
  // blendv picks its second operand where the mask is set, hence the swapped arguments. It chooses
  // by byte, which suits the all-ones or all-zeros lanes from Greater.
  static V Select(V m, V a, V b) { return _mm256_blendv_epi8(b, a, m); }
  static void Prepare(uint8_t* const* at, const bool* whole, int w, Piece* piece) {
    for (int i = 0; i < 8; ++i) {
      // Rows are paired only when both are whole. A lane that is not whole is skipped: it is
      // either idle, with a pointer that may be null or stale, or its partials were already
      // written by Partial.
      if (whole[i] && whole[8 + i]) {
        Partial16x2(at[i], at[8 + i], w, piece[i], piece[8 + i]);
      } else {
        if (whole[i]) Partial16(at[i], w, piece[i]);
        if (whole[8 + i]) Partial16(at[8 + i], w, piece[8 + i]);
      }
    }
  }
  // rows[i]: results 0..7 of row i (low half) and of row 8 + i (high half);
  // rows[8 + i]: their results 8..15.
  static void Store(const V* rows, uint8_t* const* at, const int* n) {
    for (int i = 0; i < 8; ++i) {
      // n is 0 for a lane that has no piece in this step, and its pointer must not be written
      // through.
      if (!n[i] && !n[8 + i]) continue;
      alignas(32) uint8_t bytes[2 * kPiece];
      // The pack also works per half, so bytes 0-15 belong to row i and bytes 16-31 to row 8 + i.
      // Results are already within 0..255, so nothing is clamped.
      _mm256_store_si256(reinterpret_cast<__m256i*>(bytes), _mm256_packus_epi16(rows[i], rows[8 + i]));
      if (n[i]) StorePiece(at[i], bytes, n[i]);
      if (n[8 + i]) StorePiece(at[8 + i], bytes + kPiece, n[8 + i]);
    }
  }
};

}  // namespace

void SpaceFilterFrame_avx2(const SpacePlane* planes, int count) { SpaceFilterFrameLanes<Avx2Lanes>(planes, count); }

}  // namespace lumoconv2

#endif
