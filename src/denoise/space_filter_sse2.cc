// SSE2 spatial filter. Within a row the only serial dependency is on the left
// neighbour, so the work splits in two:
//  - per row piece of 16 pixels, vectors compute everything that does not
//    involve the left neighbour: c, S7 = 4c + 6 + the sum of the other seven
//    neighbours and T = max(0, 80 - D7), D7 the sum of |c - n| over them (the
//    pixel filters when |c - left| < T);
//  - eight rows run side by side, one per 16-bit lane, so the serial chain
//    advances eight pixels per step.
// Row i of a band of eight runs two pieces behind row i - 1: its upper
// neighbours (up to one column past its piece) are final by then and its lower
// ones untouched, exactly as in plain raster order.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include <cstddef>
#include <cstring>

#include "denoise/denoise_kernels.h"

namespace lumoconv2 {
namespace {

constexpr int kPiece = 16;  // pixels of one row per step
constexpr int kLanes = 8;   // rows per band
constexpr int kDiv12Mulhi = 2 * kDiv12Mul;  // x / 12 == (x * 5462) >> 16 on 0..3066
static_assert(kDiv12Shift == 15, "the 16-bit high multiply assumes a shift of 15");

inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// One row's piece: c, S7 and T per pixel, 16-bit.
struct Piece {
  alignas(16) int16_t c[kPiece];
  alignas(16) int16_t s7[kPiece];
  alignas(16) int16_t t[kPiece];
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
  out.c[k] = static_cast<int16_t>(c);
  out.s7[k] = static_cast<int16_t>(s);
  out.t[k] = static_cast<int16_t>(d < 80 ? 80 - d : 0);
}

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
  _mm_store_si128(reinterpret_cast<__m128i*>(out.c), clo);
  _mm_store_si128(reinterpret_cast<__m128i*>(out.c + 8), chi);
  _mm_store_si128(reinterpret_cast<__m128i*>(out.s7), slo);
  _mm_store_si128(reinterpret_cast<__m128i*>(out.s7 + 8), shi);
  _mm_store_si128(reinterpret_cast<__m128i*>(out.t), _mm_unpacklo_epi8(t, zero));
  _mm_store_si128(reinterpret_cast<__m128i*>(out.t + 8), _mm_unpackhi_epi8(t, zero));
}

// Transposes the 8 x 8 block of 16-bit values at column `col` of eight arrays.
inline void Transpose8(const int16_t* const* rows, int col, __m128i* out) {
  __m128i r[8];
  for (int i = 0; i < 8; ++i) r[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(rows[i] + col));
  const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
  const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  out[0] = _mm_unpacklo_epi64(b0, b4), out[1] = _mm_unpackhi_epi64(b0, b4);
  out[2] = _mm_unpacklo_epi64(b1, b5), out[3] = _mm_unpackhi_epi64(b1, b5);
  out[4] = _mm_unpacklo_epi64(b2, b6), out[5] = _mm_unpackhi_epi64(b2, b6);
  out[6] = _mm_unpacklo_epi64(b3, b7), out[7] = _mm_unpackhi_epi64(b3, b7);
}

// Transposes 8 vectors of 8 16-bit lanes in place (row k lane i -> row i lane k).
inline void Transpose8InPlace(__m128i* v) {
  alignas(16) int16_t tmp[8][8];
  for (int k = 0; k < 8; ++k) _mm_store_si128(reinterpret_cast<__m128i*>(tmp[k]), v[k]);
  const int16_t* rows[8] = {tmp[0], tmp[1], tmp[2], tmp[3], tmp[4], tmp[5], tmp[6], tmp[7]};
  Transpose8(rows, 0, v);
}

}  // namespace

void SpaceFilterPlane_sse2(uint8_t* plane, int w, int h) {
  if (w < 3 || h < 3) return;
  const int pieces = (w - 2 + kPiece - 1) / kPiece;
  Piece piece[kLanes];
  std::memset(piece, 0, sizeof piece);
  const int16_t* cRows[kLanes];
  const int16_t* sRows[kLanes];
  const int16_t* tRows[kLanes];
  for (int i = 0; i < kLanes; ++i) cRows[i] = piece[i].c, sRows[i] = piece[i].s7, tRows[i] = piece[i].t;
  const __m128i mul = _mm_set1_epi16(static_cast<int16_t>(kDiv12Mulhi));
  for (int y0 = 1; y0 < h - 1; y0 += kLanes) {
    const int rows = h - 1 - y0 < kLanes ? h - 1 - y0 : kLanes;
    __m128i left = _mm_setzero_si128();  // lane i: the last output of row i
    for (int step = 0; step < pieces + 2 * (rows - 1); ++step) {
      uint8_t* at[kLanes];
      int n[kLanes];
      alignas(16) int16_t border[kLanes];
      bool starts = false;
      for (int i = 0; i < kLanes; ++i) {
        const int j = step - 2 * i;
        n[i] = 0;
        if (i >= rows || j < 0 || j >= pieces) continue;
        const int x0 = 1 + j * kPiece;
        n[i] = w - 1 - x0 < kPiece ? w - 1 - x0 : kPiece;
        uint8_t* row = plane + static_cast<std::size_t>(y0 + i) * w;
        at[i] = row + x0;
        if (n[i] == kPiece && x0 + kPiece < w) {
          Partial16(at[i], w, piece[i]);
        } else {
          for (int k = 0; k < n[i]; ++k) Partial(at[i] + k, w, piece[i], k);
        }
        if (j == 0) {
          starts = true;
          border[i] = row[0];
        }
      }
      if (starts) {
        // Rows entering the band take their left border pixel; the others keep
        // the last value of their previous piece.
        alignas(16) int16_t l[kLanes];
        _mm_store_si128(reinterpret_cast<__m128i*>(l), left);
        for (int i = 0; i < kLanes; ++i)
          if (n[i] && step - 2 * i == 0) l[i] = border[i];
        left = _mm_load_si128(reinterpret_cast<const __m128i*>(l));
      }
      __m128i out[kPiece];
      for (int half = 0; half < kPiece; half += 8) {
        __m128i c[8], s[8], t[8];
        Transpose8(cRows, half, c);
        Transpose8(sRows, half, s);
        Transpose8(tRows, half, t);
        for (int k = 0; k < 8; ++k) {
          const __m128i f = _mm_mulhi_epu16(_mm_add_epi16(s[k], left), mul);
          const __m128i ad = _mm_sub_epi16(_mm_max_epi16(c[k], left), _mm_min_epi16(c[k], left));
          const __m128i take = _mm_cmpgt_epi16(t[k], ad);
          left = _mm_or_si128(_mm_and_si128(take, f), _mm_andnot_si128(take, c[k]));
          out[half + k] = left;
        }
      }
      Transpose8InPlace(out);
      Transpose8InPlace(out + 8);
      for (int i = 0; i < kLanes; ++i) {
        if (!n[i]) continue;
        alignas(16) uint8_t bytes[kPiece];
        _mm_store_si128(reinterpret_cast<__m128i*>(bytes), _mm_packus_epi16(out[i], out[8 + i]));
        std::memcpy(at[i], bytes, static_cast<std::size_t>(n[i]));
      }
    }
  }
}

}  // namespace lumoconv2

#endif
