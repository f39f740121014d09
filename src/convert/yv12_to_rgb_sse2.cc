// YV12 -> packed RGB, SSE2 implementations: 16 pixels (8 blocks) of one row
// per step, the pixels past the last whole step through the scalar row models.
//
// Each 16-bit lane holds one block: the even and the odd pixel of the block sit
// in two vectors beside their chroma sample, so chroma is never duplicated. The
// table method's exact 32-bit products a * f are split into 16-bit parts from
// 8a (which fits 16 bits): h = mulhi(8a, f) = floor(a f / 8192) and
// 8l = mullo(8a, f) = 8 (a f mod 8192), so
// floor((pY + pC) / 8192) = hY + hC + carry out of the 16-bit sum 8lY + 8lC.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include "convert/yv12_to_rgb.h"

namespace lumoconv2::yuv {
namespace {
// 8 blocks: Y - 16 of the even and the odd pixels, U - 128, V - 128.
struct Blocks {
  __m128i ye, yo, uc, vc;
};

inline Blocks LoadBlocks(const uint8_t* y, const uint8_t* u, const uint8_t* v) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i c16 = _mm_set1_epi16(16), c128 = _mm_set1_epi16(128);
  const __m128i yb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
  const __m128i ub = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u));
  const __m128i vb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v));
  return {_mm_sub_epi16(_mm_and_si128(yb, _mm_set1_epi16(0xff)), c16), _mm_sub_epi16(_mm_srli_epi16(yb, 8), c16),
          _mm_sub_epi16(_mm_unpacklo_epi8(ub, zero), c128), _mm_sub_epi16(_mm_unpacklo_epi8(vb, zero), c128)};
}

// Channel values (unclamped 16-bit) of the even and the odd pixels.
struct Pair {
  __m128i e, o;
};
struct Channels {
  Pair b, g, r;
};

// Clamps to 0..255 and interleaves even and odd pixels: 16 bytes in order.
inline __m128i ToBytes(Pair p) {
  const __m128i packed = _mm_packus_epi16(p.e, p.o);  // e0..e7, o0..o7
  return _mm_unpacklo_epi8(packed, _mm_srli_si128(packed, 8));
}

// Fixed point: every sum fits 16 bits except 74 Yc + 129 Uc above 32767,
// where the saturated sum still gives B > 255.
inline Channels FixedPoint(const Blocks& k) {
  const __m128i f74 = _mm_set1_epi16(74);
  const __m128i ye = _mm_mullo_epi16(k.ye, f74), yo = _mm_mullo_epi16(k.yo, f74);
  const __m128i rc = _mm_mullo_epi16(k.vc, _mm_set1_epi16(102));
  const __m128i gc = _mm_add_epi16(_mm_mullo_epi16(k.uc, _mm_set1_epi16(-25)),
                                   _mm_mullo_epi16(k.vc, _mm_set1_epi16(-52)));
  const __m128i bc = _mm_mullo_epi16(k.uc, _mm_set1_epi16(129));
  auto shift = [](__m128i v) { return _mm_srai_epi16(v, 6); };
  return {{shift(_mm_adds_epi16(ye, bc)), shift(_mm_adds_epi16(yo, bc))},
          {shift(_mm_add_epi16(ye, gc)), shift(_mm_add_epi16(yo, gc))},
          {shift(_mm_add_epi16(ye, rc)), shift(_mm_add_epi16(yo, rc))}};
}

// a * f = 8192 h + l, 0 <= l < 8192, from a8 = 8a: h exact, l kept as 8l.
struct Split {
  __m128i h, l8;
};
inline Split SplitProduct(__m128i a8, int16_t f) {
  const __m128i factor = _mm_set1_epi16(f);
  return {_mm_mulhi_epi16(a8, factor), _mm_mullo_epi16(a8, factor)};
}
// Carry out of the unsigned 16-bit sum a + b of two multiples of 8: bit 16 of
// a + b + 1, which avg_epu16 keeps.
inline __m128i CarryOut(__m128i a, __m128i b) { return _mm_srli_epi16(_mm_avg_epu16(a, b), 15); }
inline __m128i Combine(Split y, Split c) { return _mm_add_epi16(_mm_add_epi16(y.h, c.h), CarryOut(y.l8, c.l8)); }

// Table method: B', G', R' exactly as (table sums) >> 13.
inline Channels TableMethod(const Blocks& k) {
  const __m128i ye8 = _mm_slli_epi16(k.ye, 3), yo8 = _mm_slli_epi16(k.yo, 3);
  const __m128i uc8 = _mm_slli_epi16(k.uc, 3), vc8 = _mm_slli_epi16(k.vc, 3);
  const Split ye = SplitProduct(ye8, kTableLuma), yo = SplitProduct(yo8, kTableLuma);
  const Split cb = SplitProduct(uc8, kTableUBlue), cr = SplitProduct(vc8, kTableVRed);
  const Split g1 = SplitProduct(uc8, -kTableUGreen), g2 = SplitProduct(vc8, -kTableVGreen);
  const Split cg = {_mm_add_epi16(_mm_add_epi16(g1.h, g2.h), CarryOut(g1.l8, g2.l8)), _mm_add_epi16(g1.l8, g2.l8)};
  return {{Combine(ye, cb), Combine(yo, cb)}, {Combine(ye, cg), Combine(yo, cg)}, {Combine(ye, cr), Combine(yo, cr)}};
}

// Interleaves four byte planes into 16 four-byte pixels (c0 first in memory).
inline void Store4x16(uint8_t* dst, __m128i c0, __m128i c1, __m128i c2, __m128i c3) {
  const __m128i a = _mm_unpacklo_epi8(c0, c1), b = _mm_unpackhi_epi8(c0, c1);
  const __m128i c = _mm_unpacklo_epi8(c2, c3), d = _mm_unpackhi_epi8(c2, c3);
  __m128i* p = reinterpret_cast<__m128i*>(dst);
  _mm_storeu_si128(p + 0, _mm_unpacklo_epi16(a, c));
  _mm_storeu_si128(p + 1, _mm_unpackhi_epi16(a, c));
  _mm_storeu_si128(p + 2, _mm_unpacklo_epi16(b, d));
  _mm_storeu_si128(p + 3, _mm_unpackhi_epi16(b, d));
}

template <class L>
inline void StoreLayout16(uint8_t* dst, __m128i b8, __m128i g8, __m128i r8) {
  __m128i c[4];
  c[L::kB] = b8;
  c[L::kG] = g8;
  c[L::kR] = r8;
  c[L::kA] = _mm_set1_epi8(static_cast<char>(L::kAlpha));
  Store4x16(dst, c[0], c[1], c[2], c[3]);
}

// Four B, G, R, x pixels -> their 12 B, G, R bytes at the bottom, top 4 bytes zero.
inline __m128i Drop4th(__m128i px) {
  const __m128i lo = _mm_and_si128(px, _mm_set1_epi64x(0x0000000000ffffffLL));
  const __m128i hi = _mm_and_si128(_mm_srli_epi64(px, 8), _mm_set1_epi64x(0x0000ffffff000000LL));
  const __m128i t = _mm_or_si128(lo, hi);  // 6 bytes per 64-bit half
  return _mm_or_si128(_mm_move_epi64(t), _mm_slli_si128(_mm_srli_si128(t, 8), 6));
}

inline void StoreRgb24x16(uint8_t* dst, __m128i b8, __m128i g8, __m128i r8) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bgl = _mm_unpacklo_epi8(b8, g8), bgh = _mm_unpackhi_epi8(b8, g8);
  const __m128i rl = _mm_unpacklo_epi8(r8, zero), rh = _mm_unpackhi_epi8(r8, zero);
  const __m128i c0 = Drop4th(_mm_unpacklo_epi16(bgl, rl)), c1 = Drop4th(_mm_unpackhi_epi16(bgl, rl));
  const __m128i c2 = Drop4th(_mm_unpacklo_epi16(bgh, rh)), c3 = Drop4th(_mm_unpackhi_epi16(bgh, rh));
  __m128i* p = reinterpret_cast<__m128i*>(dst);
  _mm_storeu_si128(p + 0, _mm_or_si128(c0, _mm_slli_si128(c1, 12)));
  _mm_storeu_si128(p + 1, _mm_or_si128(_mm_srli_si128(c1, 4), _mm_slli_si128(c2, 8)));
  _mm_storeu_si128(p + 2, _mm_or_si128(_mm_srli_si128(c2, 8), _mm_slli_si128(c3, 4)));
}

template <class L>
inline void StoreBytes(uint8_t* dst, const Channels& c) {
  const __m128i b8 = ToBytes(c.b), g8 = ToBytes(c.g), r8 = ToBytes(c.r);
  if constexpr (L::kBytes == 3)
    StoreRgb24x16(dst, b8, g8, r8);
  else
    StoreLayout16<L>(dst, b8, g8, r8);
}

template <class L>
void FixedPointRow(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                   std::ptrdiff_t count) {
  std::ptrdiff_t x = 0;
  for (; x + 16 <= count; x += 16)
    StoreBytes<L>(dst + x * L::kBytes, FixedPoint(LoadBlocks(y + x, u + x / 2, v + x / 2)));
  FixedPointRowRange<L>(dst, y, u, v, x, count);
}

template <class L>
void TableRow(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
              std::ptrdiff_t count) {
  std::ptrdiff_t x = 0;
  for (; x + 16 <= count; x += 16)
    StoreBytes<L>(dst + x * 4, TableMethod(LoadBlocks(y + x, u + x / 2, v + x / 2)));
  TableRowRange<L>(dst, y, u, v, x, count);
}

// Error carry of one channel over 8 blocks. The carry entering a pixel is, in
// its low three bits, the sum of the values of the row's earlier pixels (mod
// 2^16, a multiple of 8): with t = even + odd per block and P its inclusive
// prefix sum over the blocks, the even pixel of block k gets in + P - t, the
// odd one in + P - odd. `in` holds the entering carry in every lane and
// becomes the leaving one.
inline void AddCarry(Pair& p, __m128i& in) {
  const __m128i t = _mm_add_epi16(p.e, p.o);
  __m128i s = _mm_add_epi16(t, _mm_slli_si128(t, 2));
  s = _mm_add_epi16(s, _mm_slli_si128(s, 4));
  s = _mm_add_epi16(_mm_add_epi16(s, _mm_slli_si128(s, 8)), in);
  const __m128i seven = _mm_set1_epi16(7);
  const __m128i ce = _mm_and_si128(_mm_sub_epi16(s, t), seven);
  const __m128i co = _mm_and_si128(_mm_sub_epi16(s, p.o), seven);
  in = _mm_shuffle_epi32(_mm_shufflehi_epi16(s, 0xff), 0xff);
  p.e = _mm_add_epi16(p.e, ce);
  p.o = _mm_add_epi16(p.o, co);
}

inline __m128i Clamp255(__m128i v) {
  return _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), _mm_set1_epi16(255));
}

template <class F>
inline __m128i PackWord(__m128i b, __m128i g, __m128i r) {
  const __m128i rf = _mm_slli_epi16(_mm_and_si128(Clamp255(r), _mm_set1_epi16(0xf8)), F::kRedPos - 3);
  const __m128i gmask = _mm_set1_epi16(static_cast<int16_t>((0xff << F::kGreenDrop) & 0xff));
  const __m128i gf = _mm_slli_epi16(_mm_and_si128(Clamp255(g), gmask), F::kGreenPos - F::kGreenDrop);
  return _mm_or_si128(_mm_or_si128(rf, gf), _mm_srli_epi16(Clamp255(b), 3));
}

template <class F>
void CarryRow(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
              std::ptrdiff_t count) {
  __m128i cb = _mm_setzero_si128(), cg = cb, cr = cb;
  std::ptrdiff_t x = 0;
  for (; x + 16 <= count; x += 16) {
    Channels c = TableMethod(LoadBlocks(y + x, u + x / 2, v + x / 2));
    AddCarry(c.b, cb);
    AddCarry(c.g, cg);
    AddCarry(c.r, cr);
    const __m128i we = PackWord<F>(c.b.e, c.g.e, c.r.e), wo = PackWord<F>(c.b.o, c.g.o, c.r.o);
    __m128i* p = reinterpret_cast<__m128i*>(dst + x * 2);
    _mm_storeu_si128(p, _mm_unpacklo_epi16(we, wo));
    _mm_storeu_si128(p + 1, _mm_unpackhi_epi16(we, wo));
  }
  RowCarry carry{_mm_cvtsi128_si32(cb) & 7, _mm_cvtsi128_si32(cg) & 7, _mm_cvtsi128_si32(cr) & 7};
  CarryRowRange<F>(dst, y, u, v, x, count, carry);
}

}  // namespace

void YuvToRgb32Row_sse2(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                        std::ptrdiff_t count) {
  FixedPointRow<Rgb32Layout>(dst, y, u, v, count);
}
void YuvToRgb24Row_sse2(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                        std::ptrdiff_t count) {
  FixedPointRow<Rgb24Layout>(dst, y, u, v, count);
}
void YuvToAbgrRow_sse2(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                       std::ptrdiff_t count) {
  TableRow<AbgrLayout>(dst, y, u, v, count);
}
void YuvToArgbRow_sse2(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                       std::ptrdiff_t count) {
  TableRow<ArgbLayout>(dst, y, u, v, count);
}
void YuvToRgbaRow_sse2(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                       std::ptrdiff_t count) {
  TableRow<RgbaLayout>(dst, y, u, v, count);
}
void YuvToRgb555Row_sse2(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                         std::ptrdiff_t count) {
  CarryRow<Rgb555Format>(dst, y, u, v, count);
}
void YuvToRgb565Row_sse2(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                         std::ptrdiff_t count) {
  CarryRow<Rgb565Format>(dst, y, u, v, count);
}

}  // namespace lumoconv2::yuv

#endif
