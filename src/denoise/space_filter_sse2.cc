// SSE2 spatial filter. The only serial dependency within a row is on the left
// neighbour, so each row piece first computes, 16 pixels at a time, everything
// that does not involve it (from D7 = sum |c - n| and S7 = 4c + 6 + sum n over
// the other seven neighbours); a branch-free scalar pass then adds the left
// neighbour, running the serial chains of four rows side by side.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include <cstddef>

#include "denoise/denoise_kernels.h"

namespace lumoconv2 {
namespace {

constexpr int kChunk = 64;  // pixels per row piece; a multiple of 16
constexpr int kBand = 4;    // rows advanced together

inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Per pixel the vector pass leaves S7 and, from D7, the window of left values
// that still filter: |c - l| < 80 - D7  <=>  (unsigned)(l - lo) < range with
// lo = c + D7 - 79 and range = max(0, 159 - 2 * D7).
struct Partials {
  alignas(16) uint16_t s7[kChunk];
  alignas(16) int16_t lo[kChunk];
  alignas(16) uint8_t range[kChunk];
};

// The same for one pixel (the tail of the vector loop).
inline void Partial(const uint8_t* p, int stride, Partials& out, int k) {
  const int c = p[0];
  const uint8_t* up = p - stride;
  const uint8_t* dn = p + stride;
  const int n[7] = {up[-1], up[0], up[1], p[1], dn[-1], dn[0], dn[1]};
  int d = 0, s = 4 * c + 6;
  for (int v : n) {
    d += c > v ? c - v : v - c;
    s += v;
  }
  out.s7[k] = static_cast<uint16_t>(s);
  out.lo[k] = static_cast<int16_t>(c + d - 79);
  out.range[k] = static_cast<uint8_t>(d < 80 ? 159 - 2 * d : 0);
}

// 16 pixels from p; reads columns -1 .. 16 around them.
inline void Partial16(const uint8_t* p, int stride, Partials& out, int k) {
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
  // t = max(0, 80 - D7); range = 2t - 1 (0 when t = 0); lo = c - (t - 1).
  const __m128i t = _mm_subs_epu8(_mm_set1_epi8(80), d7);
  const __m128i one = _mm_set1_epi8(1);
  const __m128i tm1 = _mm_subs_epu8(t, one);
  _mm_store_si128(reinterpret_cast<__m128i*>(out.s7 + k), slo);
  _mm_store_si128(reinterpret_cast<__m128i*>(out.s7 + k + 8), shi);
  _mm_store_si128(reinterpret_cast<__m128i*>(out.lo + k), _mm_sub_epi16(clo, _mm_unpacklo_epi8(tm1, zero)));
  _mm_store_si128(reinterpret_cast<__m128i*>(out.lo + k + 8), _mm_sub_epi16(chi, _mm_unpackhi_epi8(tm1, zero)));
  _mm_store_si128(reinterpret_cast<__m128i*>(out.range + k), _mm_subs_epu8(_mm_add_epi8(t, t), one));
}

// The serial pass: only the left neighbour is added here, without branches.
inline uint32_t FinishPixel(uint8_t* p, uint32_t left, const Partials& part, int k) {
  const uint32_t c = *p;
  const uint32_t f = ((part.s7[k] + left) * static_cast<uint32_t>(kDiv12Mul)) >> kDiv12Shift;
  const bool take = static_cast<uint32_t>(static_cast<int>(left) - part.lo[k]) <
                    static_cast<uint32_t>(part.range[k]);
  left = take ? f : c;
  *p = static_cast<uint8_t>(left);
  return left;
}

// Pixels [from, n) of a piece whose pixels before `from` are done.
inline void FinishRowFrom(uint8_t* row, int from, int n, const Partials& part) {
  uint32_t left = row[from - 1];
  for (int k = from; k < n; ++k) left = FinishPixel(row + k, left, part, k);
}

// N rows' pieces of at least n pixels each: N independent serial chains
// interleaved over their first n pixels.
template <int N>
inline void FinishRows(uint8_t* const* rows, const Partials* const* part, int n) {
  uint32_t left[N];
  for (int i = 0; i < N; ++i) left[i] = rows[i][-1];
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < N; ++i) left[i] = FinishPixel(rows[i] + k, left[i], *part[i], k);
}

// Partials of columns [x0, x1) of a row.
inline void Prepare(uint8_t* row, int w, int x0, int x1, Partials& part) {
  int x = x0;
  // A vector of 16 reads up to column x + 16, which must exist.
  for (; x + 16 < w && x + 16 <= x1; x += 16) Partial16(row + x, w, part, x - x0);
  for (; x < x1; ++x) Partial(row + x, w, part, x - x0);
}

}  // namespace

// Rows go in bands of four, row i of a band two pieces behind row i - 1: its
// upper neighbours (up to one column past its piece) are then final and its
// lower ones untouched, exactly as in plain raster order.
void SpaceFilterPlane_sse2(uint8_t* plane, int w, int h) {
  if (w < 3 || h < 3) return;
  const int pieces = (w - 2 + kChunk - 1) / kChunk;
  Partials part[kBand];
  for (int y0 = 1; y0 < h - 1; y0 += kBand) {
    const int rows = h - 1 - y0 < kBand ? h - 1 - y0 : kBand;
    for (int step = 0; step < pieces + 2 * (rows - 1); ++step) {
      uint8_t* at[kBand];
      const Partials* parts[kBand];
      int n[kBand];
      int active = 0, common = kChunk;
      for (int i = 0; i < rows; ++i) {
        const int j = step - 2 * i;
        if (j < 0 || j >= pieces) continue;
        const int x0 = 1 + j * kChunk, x1 = x0 + kChunk < w - 1 ? x0 + kChunk : w - 1;
        uint8_t* row = plane + static_cast<std::size_t>(y0 + i) * w;
        Prepare(row, w, x0, x1, part[i]);
        at[active] = row + x0;
        parts[active] = &part[i];
        n[active] = x1 - x0;
        if (n[active] < common) common = n[active];
        ++active;
      }
      // Interleave the common length of the active pieces, then finish each.
      switch (active) {
        case 1: FinishRows<1>(at, parts, common); break;
        case 2: FinishRows<2>(at, parts, common); break;
        case 3: FinishRows<3>(at, parts, common); break;
        case 4: FinishRows<4>(at, parts, common); break;
        default: break;
      }
      for (int i = 0; i < active; ++i)
        if (n[i] > common) FinishRowFrom(at[i], common, n[i], *parts[i]);
    }
  }
}

}  // namespace lumoconv2

#endif
