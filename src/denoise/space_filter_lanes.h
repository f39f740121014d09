// The lane-parallel spatial filter, shared by the SSE2, AVX2 and Advanced SIMD
// files (each includes it once; everything here has internal linkage, so the
// copies, compiled for different instruction sets, never mix). Partial16 is the
// x86 one; other instruction sets bring their own through Ops::Prepare.
//
// Within a row the only serial dependency is on the left neighbour, so the work
// splits in two:
//  - per row piece of 16 pixels, vectors compute everything that does not
//    involve the left neighbour: c, S7 = 4c + 6 + the sum of the other seven
//    neighbours and T = max(0, 80 - D7), D7 the sum of |c - n| over them (the
//    pixel filters when |c - left| < T, to (S7 + left) / 12); c and T travel
//    as one 16-bit value, c + 256 T, so the lanes turn two fields, not three;
//  - the rows of a band run side by side, one per 16-bit lane, so the serial
//    chain advances one pixel of every row per step.
// Row i of a band runs two pieces behind row i - 1: its upper neighbours (up to
// one column past its piece) are final by then and its lower ones untouched,
// exactly as in plain raster order.
#ifndef LUMOCONV2_DENOISE_SPACE_FILTER_LANES_H
#define LUMOCONV2_DENOISE_SPACE_FILTER_LANES_H

#include "common/cpu.h"
#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>
#endif

#include <cstddef>
#include <cstring>

#include "denoise/denoise_kernels.h"
#include "denoise/space_filter_wave.h"

namespace lumoconv2 {
namespace {

constexpr int kPiece = 16;                  // pixels of one row per step
constexpr int kDiv12Mulhi = 2 * kDiv12Mul;  // x / 12 == (x * 5462) >> 16 on 0..3066
static_assert(kDiv12Shift == 15, "the 16-bit high multiply assumes a shift of 15");

// One row's piece, 16-bit per pixel: c + 256 T (T <= 80) and S7.
struct Piece {
  alignas(32) int16_t ct[kPiece];
  alignas(32) int16_t s7[kPiece];
};

// The partials of one pixel (pieces shorter than 16 at the end of a row).
inline void Partial(const uint8_t* p, int stride, Piece& out, int k) {
  const int c = p[0];
  const uint8_t* up = p - stride;
  const uint8_t* dn = p + stride;
  const int n[7] = {up[-1], up[0], up[1], p[1], dn[-1], dn[0], dn[1]};
  int d = 0, s = 4 * c + 6;
  for (int v : n) {
    d += c > v ? c - v : v - c;
    s += v;
  }
  out.ct[k] = static_cast<int16_t>(c + 256 * (d < 80 ? 80 - d : 0));
  out.s7[k] = static_cast<int16_t>(s);
}

#if LUMOCONV2_ARCH_X86
inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// The partials of 16 pixels from p; reads columns -1 .. 16 around them.
inline void Partial16(const uint8_t* p, int stride, Piece& out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i c = Load16(p);
  const __m128i n[7] = {Load16(p - stride - 1), Load16(p - stride), Load16(p - stride + 1),
                        Load16(p + 1),          Load16(p + stride - 1), Load16(p + stride),
                        Load16(p + stride + 1)};
  const __m128i clo = _mm_unpacklo_epi8(c, zero), chi = _mm_unpackhi_epi8(c, zero);
  const __m128i six = _mm_set1_epi16(6);
  // D7 saturates at 255 in bytes: anything from 80 up never filters anyway.
  __m128i d7 = zero;
  __m128i slo = _mm_add_epi16(_mm_slli_epi16(clo, 2), six);
  __m128i shi = _mm_add_epi16(_mm_slli_epi16(chi, 2), six);
  for (const __m128i& v : n) {
    d7 = _mm_adds_epu8(d7, _mm_or_si128(_mm_subs_epu8(c, v), _mm_subs_epu8(v, c)));
    slo = _mm_add_epi16(slo, _mm_unpacklo_epi8(v, zero));
    shi = _mm_add_epi16(shi, _mm_unpackhi_epi8(v, zero));
  }
  const __m128i t = _mm_subs_epu8(_mm_set1_epi8(80), d7);
  _mm_store_si128(reinterpret_cast<__m128i*>(out.ct), _mm_unpacklo_epi8(c, t));
  _mm_store_si128(reinterpret_cast<__m128i*>(out.ct + 8), _mm_unpackhi_epi8(c, t));
  _mm_store_si128(reinterpret_cast<__m128i*>(out.s7), slo);
  _mm_store_si128(reinterpret_cast<__m128i*>(out.s7 + 8), shi);
}
#endif

// 8 x 8 transpose of 16-bit values within each 128-bit half of V.
template <class Ops, class V>
inline void Transpose8(const V* r, V* out) {
  const V a0 = Ops::Unpacklo16(r[0], r[1]), a1 = Ops::Unpackhi16(r[0], r[1]);
  const V a2 = Ops::Unpacklo16(r[2], r[3]), a3 = Ops::Unpackhi16(r[2], r[3]);
  const V a4 = Ops::Unpacklo16(r[4], r[5]), a5 = Ops::Unpackhi16(r[4], r[5]);
  const V a6 = Ops::Unpacklo16(r[6], r[7]), a7 = Ops::Unpackhi16(r[6], r[7]);
  const V b0 = Ops::Unpacklo32(a0, a2), b1 = Ops::Unpackhi32(a0, a2);
  const V b2 = Ops::Unpacklo32(a1, a3), b3 = Ops::Unpackhi32(a1, a3);
  const V b4 = Ops::Unpacklo32(a4, a6), b5 = Ops::Unpackhi32(a4, a6);
  const V b6 = Ops::Unpacklo32(a5, a7), b7 = Ops::Unpackhi32(a5, a7);
  out[0] = Ops::Unpacklo64(b0, b4), out[1] = Ops::Unpackhi64(b0, b4);
  out[2] = Ops::Unpacklo64(b1, b5), out[3] = Ops::Unpackhi64(b1, b5);
  out[4] = Ops::Unpacklo64(b2, b6), out[5] = Ops::Unpackhi64(b2, b6);
  out[6] = Ops::Unpacklo64(b3, b7), out[7] = Ops::Unpackhi64(b3, b7);
}

// Ops: V (8 lanes of 16 bits per 128-bit half), kRows = 8 per half, Load8 (one
// 128-bit load per half, from rows i and 8 + i), the unpacks, the lane
// arithmetic (And, Shr8: shift right by 8), Prepare (partials of the active rows), Store (packs row i's and
// row 8 + i's 16 results).
//
// Bands are the units of the thread wave (space_filter_wave.h): row 0 of a band
// takes piece `step` at each step, and the band's last row finishes piece
// step - 2 * (rows - 1).
template <class Ops>
void SpaceFilterBand(uint8_t* plane, int w, int h, int y0, RowWave* wave, int unit) {
  using V = typename Ops::V;
  constexpr int kRows = Ops::kRows;
  const int pieces = (w - 2 + kPiece - 1) / kPiece;
  Piece piece[kRows];
  std::memset(piece, 0, sizeof piece);
  const V mul = Ops::Set16(static_cast<int16_t>(kDiv12Mulhi)), low = Ops::Set16(0xff);
  {
    const int rows = h - 1 - y0 < kRows ? h - 1 - y0 : kRows;
    V left = Ops::Zero();  // lane i: the last output of row i
    int seen = 0;          // progress of the band above, as last read
    for (int step = 0; step < pieces + 2 * (rows - 1); ++step) {
      if (wave && step < pieces) wave->WaitAbove(unit, step, &seen);
      // The band's rows below its first (and the one below its last) are new
      // to the cache: each cache line of them is fetched when the band's
      // first row is four pieces short of it, before the rows that lag
      // behind it in the wave reach it.
      if (step % 4 == 0 && step + 4 < pieces) {
        const uint8_t* line = plane + static_cast<std::size_t>(y0 + 1) * w + 1 + (step + 4) * kPiece;
        for (int r = 0; r < rows; ++r) Prefetch(line + static_cast<std::size_t>(r) * w);
      }
      uint8_t* at[kRows];
      int n[kRows];
      bool whole[kRows];
      alignas(32) int16_t border[kRows];
      bool starts = false;
      if (rows == kRows && step > 2 * (kRows - 1) && step + 1 < pieces) {
        // Every row on a whole piece past its first: row i at piece step - 2i.
        uint8_t* first = plane + static_cast<std::size_t>(y0) * w + 1 + static_cast<std::size_t>(step) * kPiece;
        for (int i = 0; i < kRows; ++i) {
          at[i] = first + static_cast<std::ptrdiff_t>(i) * (w - 2 * kPiece);
          n[i] = kPiece;
          whole[i] = true;
        }
      } else {
        for (int i = 0; i < kRows; ++i) {
          const int j = step - 2 * i;
          n[i] = 0;
          whole[i] = false;
          if (i >= rows || j < 0 || j >= pieces) continue;
          const int x0 = 1 + j * kPiece;
          n[i] = w - 1 - x0 < kPiece ? w - 1 - x0 : kPiece;
          uint8_t* row = plane + static_cast<std::size_t>(y0 + i) * w;
          at[i] = row + x0;
          whole[i] = n[i] == kPiece && x0 + kPiece < w;  // Partial16 may read column x0 + 16
          if (!whole[i])
            for (int k = 0; k < n[i]; ++k) Partial(at[i] + k, w, piece[i], k);
          if (j == 0) {
            starts = true;
            border[i] = row[0];
          }
        }
      }
      Ops::Prepare(at, whole, w, piece);
      if (starts) {
        // Rows entering the band take their left border pixel; the others keep
        // the last value of their previous piece.
        alignas(32) int16_t l[kRows];
        Ops::Store16(l, left);
        for (int i = 0; i < kRows; ++i)
          if (n[i] && step - 2 * i == 0) l[i] = border[i];
        left = Ops::Load16(l);
      }
      V out[kPiece];
      for (int half = 0; half < kPiece; half += 8) {
        V r[8], ct[8], s[8];
        for (int i = 0; i < 8; ++i) r[i] = Ops::Load8(piece, i, &Piece::ct, half);
        Transpose8<Ops>(r, ct);
        for (int i = 0; i < 8; ++i) r[i] = Ops::Load8(piece, i, &Piece::s7, half);
        Transpose8<Ops>(r, s);
        for (int k = 0; k < 8; ++k) {
          const V c = Ops::And(ct[k], low), t = Ops::Shr8(ct[k]);
          const V f = Ops::Mulhi(Ops::Add(s[k], left), mul);
          const V ad = Ops::Sub(Ops::Max(c, left), Ops::Min(c, left));
          left = Ops::Select(Ops::Greater(t, ad), f, c);
          out[half + k] = left;
        }
      }
      V rowsOut[kPiece];
      Transpose8<Ops>(out, rowsOut);
      Transpose8<Ops>(out + 8, rowsOut + 8);
      Ops::Store(rowsOut, at, n);
      const int lastDone = step - 2 * (rows - 1) + 1;
      if (wave && lastDone > 0) wave->Publish(unit, lastDone);
    }
  }
}

// The planes of a frame, each in bands of Ops::kRows rows (the units of its
// wave; planes with fewer than 3 rows or columns have none).
template <class Ops>
void SpaceFilterFrameLanes(const SpacePlane* planes, int count) {
  constexpr int kRows = Ops::kRows;
  int units[kSpacePlanes] = {}, pieces[kSpacePlanes] = {};
  for (int k = 0; k < count; ++k) {
    const SpacePlane& p = planes[k];
    if (p.w < 3 || p.h < 3) continue;
    units[k] = (p.h - 2 + kRows - 1) / kRows;
    pieces[k] = (p.w - 2 + kPiece - 1) / kPiece;
  }
  // Four pieces of slack: 64 columns, a cache line of each row between the bands.
  RunWaves(count, units, pieces, 4, [&](int k, int unit, RowWave* wave) {
    const SpacePlane& p = planes[k];
    if (!units[k]) return;
    if (!wave) {
      for (int y0 = 1; y0 < p.h - 1; y0 += kRows) SpaceFilterBand<Ops>(p.pixels, p.w, p.h, y0, nullptr, 0);
      return;
    }
    SpaceFilterBand<Ops>(p.pixels, p.w, p.h, 1 + unit * kRows, wave, unit);
  });
}

}  // namespace
}  // namespace lumoconv2

#endif
