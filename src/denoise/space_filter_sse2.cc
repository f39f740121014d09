// SSE2 spatial filter: bands of eight rows, one per 16-bit lane (see
// space_filter_lanes.h).
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include "denoise/space_filter_lanes.h"

namespace lumoconv2 {
namespace {

// The Ops for eight lanes, one row each, so the last lane starts 14 steps after the first. Without
// a wave, planes from 243 columns on have the 16 pieces that let one call run through the whole
// plane.
struct Sse2Lanes {
  using V = __m128i;
  static constexpr int kRows = 8;
  static V Zero() { return _mm_setzero_si128(); }
  static V Set16(int16_t v) { return _mm_set1_epi16(v); }
  // Needs 16-byte alignment, which Piece's arrays and the lane loop's 32-byte aligned buffers
  // provide, also at element 8.
  static V Load16(const int16_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store16(int16_t* p, V v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
  static V Load8(const Piece* piece, int i, int16_t (Piece::*field)[kPiece], int col) {
    return Load16((piece[i].*field) + col);
  }
  static V Unpacklo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
  static V Unpackhi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
  static V Unpacklo32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
  static V Unpackhi32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
  static V Unpacklo64(V a, V b) { return _mm_unpacklo_epi64(a, b); }
  static V Unpackhi64(V a, V b) { return _mm_unpackhi_epi64(a, b); }
  static V Add(V a, V b) { return _mm_add_epi16(a, b); }
  static V And(V a, V b) { return _mm_and_si128(a, b); }
  static V Shr8(V a) { return _mm_srli_epi16(a, 8); }
  static V Sub(V a, V b) { return _mm_sub_epi16(a, b); }
  static V Max(V a, V b) { return _mm_max_epi16(a, b); }
  static V Min(V a, V b) { return _mm_min_epi16(a, b); }
  static V Mulhi(V a, V b) { return _mm_mulhi_epu16(a, b); }
  static V Greater(V a, V b) { return _mm_cmpgt_epi16(a, b); }
  // SSE2 has no blend instruction, so the mask keeps a where it is all ones and b elsewhere.
  static V Select(V m, V a, V b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }
  static void Prepare(uint8_t* const* at, const bool* whole, int w, Piece* piece) {
    for (int i = 0; i < kRows; ++i)
      if (whole[i]) Partial16(at[i], w, piece[i]);
  }
  // rows[i] holds results 0..7 of row i, rows[8 + i] results 8..15.
  static void Store(const V* rows, uint8_t* const* at, const int* n) {
    for (int i = 0; i < kRows; ++i) {
      // An idle lane has n = 0 and perhaps a null pointer, so it is skipped.
      if (!n[i]) continue;
      alignas(16) uint8_t bytes[kPiece];
      // Packs the row's two halves into 16 bytes in column order; the aligned store is why bytes
      // is declared with alignas(16).
      _mm_store_si128(reinterpret_cast<__m128i*>(bytes), _mm_packus_epi16(rows[i], rows[8 + i]));
      StorePiece(at[i], bytes, n[i]);
    }
  }
};

}  // namespace

void SpaceFilterFrame_sse2(const SpacePlane* planes, int count) { SpaceFilterFrameLanes<Sse2Lanes>(planes, count); }

}  // namespace lumoconv2

#endif
