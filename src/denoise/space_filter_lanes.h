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

// Writes a row's n results (n <= 16); a whole piece as one fixed-size copy,
// which compiles to a single store rather than a call.
inline void StorePiece(uint8_t* at, const uint8_t* bytes, int n) {
  if (n == kPiece)
    std::memcpy(at, bytes, kPiece);
  else
    std::memcpy(at, bytes, static_cast<std::size_t>(n));
}

// Moves a piece's partials `shift` places toward its start (the places that
// leaves at its end are never used).
inline void ShiftPiece(Piece& p, int shift) {
  alignas(32) int16_t t[2 * kPiece] = {};
  std::memcpy(t, p.ct, sizeof p.ct);
  std::memcpy(p.ct, t + shift, sizeof p.ct);
  std::memcpy(t, p.s7, sizeof p.s7);
  std::memcpy(p.s7, t + shift, sizeof p.s7);
}

// The partials of one pixel (the last pieces of rows shorter than 18).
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
// Filters rows y0 .. y0 + rows - 1 of a plane of w columns. Lane i takes rows
// y0 + i, y0 + i + kRows, y0 + i + 2 kRows, ..., one after the other, and
// starts two steps after lane i - 1. A lane that finishes a row goes straight
// on with the next row it owns, so the lanes ramp up and down once per call
// instead of once per kRows rows. That is raster order as long as every row
// stays two pieces ahead of the one below it: with m pieces per row, lane 0
// starts row y0 + kRows at step m, when row y0 + kRows - 1 (the last lane's,
// started at step 2 kRows - 2) is m - 2 kRows + 2 pieces in, so a call may
// hold more than kRows rows only for rows of 2 kRows pieces or more.
//
// Calls of kRows rows at most are the units of the thread wave
// (space_filter_wave.h): lane 0 takes piece `step` at each step, and the last
// lane finishes piece step - 2 * (lanes - 1).
template <class Ops>
void SpaceFilterRows(uint8_t* plane, int w, int y0, int rows, RowWave* wave, int unit) {
  using V = typename Ops::V;
  constexpr int kRows = Ops::kRows;
  const int pieces = (w - 2 + kPiece - 1) / kPiece;
  Piece piece[kRows];
  std::memset(piece, 0, sizeof piece);
  const V mul = Ops::Set16(static_cast<int16_t>(kDiv12Mulhi)), low = Ops::Set16(0xff);
  const int lanes = rows < kRows ? rows : kRows;
  // Per lane: its row, the piece it takes next and its rows still to come
  // after the current one (lanes start with their first row, two steps apart).
  uint8_t* row[kRows];
  int next[kRows], later[kRows];
  for (int i = 0; i < lanes; ++i) {
    row[i] = plane + static_cast<std::size_t>(y0 + i) * w;
    next[i] = -2 * i;
    later[i] = (rows - 1 - i) / kRows;
  }
  // The last piece whose 16 pixels and the column after them lie inside a row
  // (Partial16 reads column x0 + 16), -1 for rows too short for any.
  const int lastWhole = w >= 2 + kPiece ? (w - 2 - kPiece) / kPiece : -1;
  const int lastQuiet = lastWhole < pieces - 2 ? lastWhole : pieces - 2;
  V left = Ops::Zero();  // lane i: the last output of its row
  int seen = 0;          // progress of the unit above, as last read
  int active = lanes;
  uint8_t* at[kRows] = {};
  uint8_t* from[kRows] = {};  // where the partials of each lane's piece start
  int shift[kRows] = {};      // ... that many pixels before the piece
  int n[kRows] = {};
  bool whole[kRows] = {};
  // Steps to come in which every lane just takes the next whole piece of its
  // row: no lane starts, ends or changes rows.
  int quiet = 0;
  for (int step = 0; active > 0; ++step) {
    if (wave && step < pieces) wave->WaitAbove(unit, step, &seen);
    alignas(32) int16_t border[kRows];
    bool starts = false;
    const bool quietStep = quiet > 0;
    if (quietStep) {
      --quiet;
      for (int i = 0; i < kRows; ++i) at[i] += kPiece;
      // The row below is new to the cache: a cache line of it is fetched
      // four pieces ahead of each lane (a quarter of the lanes each step).
      for (int i = step % 4; i < kRows; i += 4)
        if (next[i] + 4 < pieces) Prefetch(at[i] + w + 4 * kPiece);
    } else {
      for (int i = 0; i < kRows; ++i) {
        const int j = i < lanes ? next[i] : -1;
        n[i] = 0;
        whole[i] = false;
        shift[i] = 0;
        if (j < 0 || !row[i]) continue;
        const int x0 = 1 + j * kPiece;
        if (j % 4 == 0 && j + 4 < pieces) Prefetch(row[i] + w + x0 + 4 * kPiece);
        n[i] = w - 1 - x0 < kPiece ? w - 1 - x0 : kPiece;
        at[i] = from[i] = row[i] + x0;
        whole[i] = j <= lastWhole;
        if (!whole[i] && lastWhole >= 0) {
          // A row's last piece, shorter than 16: the partials of the row's
          // last 16 pixels, moved to start at the piece's first pixel.
          shift[i] = kPiece - n[i];
          from[i] = at[i] - shift[i];
          whole[i] = true;
        } else if (!whole[i]) {
          for (int k = 0; k < n[i]; ++k) Partial(at[i] + k, w, piece[i], k);
        }
        if (j == 0) {
          starts = true;
          border[i] = row[i][0];
        }
      }
    }
    Ops::Prepare(quietStep ? at : from, whole, w, piece);
    if (!quietStep)
      for (int i = 0; i < kRows; ++i)
        if (shift[i]) ShiftPiece(piece[i], shift[i]);
    if (starts) {
      // Lanes entering a row take its left border pixel; the others keep
      // the last value of their previous piece.
      alignas(32) int16_t l[kRows];
      Ops::Store16(l, left);
      for (int i = 0; i < kRows; ++i)
        if (n[i] && next[i] == 0) l[i] = border[i];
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
    const int lastDone = step - 2 * (lanes - 1) + 1;
    if (wave && lastDone > 0) wave->Publish(unit, lastDone);
    if (quietStep) {
      for (int i = 0; i < kRows; ++i) ++next[i];
    } else {
      for (int i = 0; i < lanes; ++i) {
        if (!row[i] || ++next[i] < pieces) continue;
        if (later[i]-- > 0) {
          row[i] += static_cast<std::size_t>(kRows) * w;
          next[i] = 0;
        } else {
          row[i] = nullptr;
          --active;
        }
      }
    }
    if (quiet == 0 && lanes == kRows) {
      quiet = pieces;
      for (int i = 0; i < kRows; ++i) {
        const int j = row[i] ? next[i] : -1;
        const int q = j >= 1 && j <= lastQuiet ? lastQuiet - j + 1 : 0;
        quiet = q < quiet ? q : quiet;
      }
    }
  }
}

// The planes of a frame, each in bands of Ops::kRows rows (the units of its
// wave; planes with fewer than 3 rows or columns have none). Without a wave a
// plane of 2 kRows pieces or more goes through in one call.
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
    const int interior = p.h - 2;
    if (wave) {
      const int y0 = 1 + unit * kRows;
      SpaceFilterRows<Ops>(p.pixels, p.w, y0, interior - unit * kRows < kRows ? interior - unit * kRows : kRows,
                           wave, unit);
    } else if (pieces[k] >= 2 * kRows) {
      SpaceFilterRows<Ops>(p.pixels, p.w, 1, interior, nullptr, 0);
    } else {
      for (int y0 = 1; y0 < p.h - 1; y0 += kRows)
        SpaceFilterRows<Ops>(p.pixels, p.w, y0, p.h - 1 - y0 < kRows ? p.h - 1 - y0 : kRows, nullptr, 0);
    }
  });
}

}  // namespace
}  // namespace lumoconv2

#endif
