// YV12 -> packed RGB, AVX2 implementations: 32 pixels (16 blocks) of one row
// per step, the pixels past the last whole step through the scalar row models.
//
// Each 16-bit lane holds one block: the even and the odd pixel of the block sit
// in two vectors beside their chroma sample, so the arithmetic needs no
// duplication of chroma and few shuffles. The table method's exact 32-bit
// products a * f are split into 16-bit parts from 8a (which fits 16 bits):
// h = mulhi(8a, f) = floor(a f / 8192) and 8l = mullo(8a, f) = 8 (a f mod 8192),
// so floor((pY + pC) / 8192) = hY + hC + carry out of the 16-bit sum 8lY + 8lC.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include "convert/yv12_to_rgb.h"

namespace lumoconv2::yuv {
namespace {
// 16 blocks: Y - 16 of the even and the odd pixels, U - 128, V - 128.
struct Blocks {
  __m256i ye, yo, uc, vc;
};

inline Blocks LoadBlocks(const uint8_t* y, const uint8_t* u, const uint8_t* v) {
  const __m256i yb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y));
  const __m256i c16 = _mm256_set1_epi16(16), c128 = _mm256_set1_epi16(128);
  return {_mm256_sub_epi16(_mm256_and_si256(yb, _mm256_set1_epi16(0xff)), c16),
          _mm256_sub_epi16(_mm256_srli_epi16(yb, 8), c16),
          _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u))), c128),
          _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v))), c128)};
}

// Channel values (unclamped 16-bit) of the even and the odd pixels.
struct Pair {
  __m256i e, o;
};
struct Channels {
  Pair b, g, r;
};

// Clamps to 0..255 and interleaves even and odd pixels: 32 bytes in order.
inline __m256i ToBytes(Pair p) {
  const __m256i interleave = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15,
                                              0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
  return _mm256_shuffle_epi8(_mm256_packus_epi16(p.e, p.o), interleave);
}

// Fixed point: every sum fits 16 bits except 74 Yc + 129 Uc above 32767,
// where the saturated sum still gives B > 255.
inline Channels FixedPoint(const Blocks& k) {
  const __m256i f74 = _mm256_set1_epi16(74);
  const __m256i ye = _mm256_mullo_epi16(k.ye, f74), yo = _mm256_mullo_epi16(k.yo, f74);
  const __m256i rc = _mm256_mullo_epi16(k.vc, _mm256_set1_epi16(102));
  const __m256i gc = _mm256_add_epi16(_mm256_mullo_epi16(k.uc, _mm256_set1_epi16(-25)),
                                      _mm256_mullo_epi16(k.vc, _mm256_set1_epi16(-52)));
  const __m256i bc = _mm256_mullo_epi16(k.uc, _mm256_set1_epi16(129));
  auto shift = [](__m256i v) { return _mm256_srai_epi16(v, 6); };
  return {{shift(_mm256_adds_epi16(ye, bc)), shift(_mm256_adds_epi16(yo, bc))},
          {shift(_mm256_add_epi16(ye, gc)), shift(_mm256_add_epi16(yo, gc))},
          {shift(_mm256_add_epi16(ye, rc)), shift(_mm256_add_epi16(yo, rc))}};
}

// a * f = 8192 h + l, 0 <= l < 8192, from a8 = 8a: h exact, l kept as 8l.
struct Split {
  __m256i h, l8;
};
inline Split SplitProduct(__m256i a8, int16_t f) {
  const __m256i factor = _mm256_set1_epi16(f);
  return {_mm256_mulhi_epi16(a8, factor), _mm256_mullo_epi16(a8, factor)};
}
// Carry out of the unsigned 16-bit sum a + b of two multiples of 8: bit 16 of
// a + b + 1, which avg_epu16 keeps.
inline __m256i CarryOut(__m256i a, __m256i b) {
  return _mm256_srli_epi16(_mm256_avg_epu16(a, b), 15);
}
inline __m256i Combine(Split y, Split c) {
  return _mm256_add_epi16(_mm256_add_epi16(y.h, c.h), CarryOut(y.l8, c.l8));
}

// Table method: B', G', R' exactly as (table sums) >> 13.
inline Channels TableMethod(const Blocks& k) {
  const __m256i ye8 = _mm256_slli_epi16(k.ye, 3), yo8 = _mm256_slli_epi16(k.yo, 3);
  const __m256i uc8 = _mm256_slli_epi16(k.uc, 3), vc8 = _mm256_slli_epi16(k.vc, 3);
  const Split ye = SplitProduct(ye8, kTableLuma), yo = SplitProduct(yo8, kTableLuma);
  const Split cb = SplitProduct(uc8, kTableUBlue), cr = SplitProduct(vc8, kTableVRed);
  const Split g1 = SplitProduct(uc8, -kTableUGreen), g2 = SplitProduct(vc8, -kTableVGreen);
  const Split cg = {_mm256_add_epi16(_mm256_add_epi16(g1.h, g2.h), CarryOut(g1.l8, g2.l8)),
                    _mm256_add_epi16(g1.l8, g2.l8)};
  return {{Combine(ye, cb), Combine(yo, cb)}, {Combine(ye, cg), Combine(yo, cg)},
          {Combine(ye, cr), Combine(yo, cr)}};
}

// Interleaves four byte planes (32 bytes each, in order) into 32 four-byte pixels.
inline void Store4x32(uint8_t* dst, __m256i c0, __m256i c1, __m256i c2, __m256i c3) {
  const __m256i a = _mm256_unpacklo_epi8(c0, c1), b = _mm256_unpackhi_epi8(c0, c1);
  const __m256i c = _mm256_unpacklo_epi8(c2, c3), d = _mm256_unpackhi_epi8(c2, c3);
  const __m256i p0 = _mm256_unpacklo_epi16(a, c), p1 = _mm256_unpackhi_epi16(a, c);  // 0-3|16-19, 4-7|20-23
  const __m256i p2 = _mm256_unpacklo_epi16(b, d), p3 = _mm256_unpackhi_epi16(b, d);  // 8-11|24-27, 12-15|28-31
  __m256i* p = reinterpret_cast<__m256i*>(dst);
  _mm256_storeu_si256(p + 0, _mm256_permute2x128_si256(p0, p1, 0x20));
  _mm256_storeu_si256(p + 1, _mm256_permute2x128_si256(p2, p3, 0x20));
  _mm256_storeu_si256(p + 2, _mm256_permute2x128_si256(p0, p1, 0x31));
  _mm256_storeu_si256(p + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
}

template <class L>
inline void StoreLayout32(uint8_t* dst, __m256i b8, __m256i g8, __m256i r8) {
  __m256i c[4];
  c[L::kB] = b8;
  c[L::kG] = g8;
  c[L::kR] = r8;
  c[L::kA] = _mm256_set1_epi8(static_cast<char>(L::kAlpha));
  Store4x32(dst, c[0], c[1], c[2], c[3]);
}

// Shuffle masks for RGB24: byte k of output part p (of 3 x 16 bytes per 16
// pixels) takes channel (16p + k) % 3 of pixel (16p + k) / 3; -128 gives 0.
struct Rgb24Masks {
  int8_t m[3][3][32];  // [part][channel][byte], the same 16 bytes in both lanes
};
constexpr Rgb24Masks MakeRgb24Masks() {
  Rgb24Masks t{};
  for (int part = 0; part < 3; ++part)
    for (int ch = 0; ch < 3; ++ch)
      for (int k = 0; k < 32; ++k) {
        const int pos = 16 * part + (k & 15);
        t.m[part][ch][k] = static_cast<int8_t>(pos % 3 == ch ? pos / 3 : -128);
      }
  return t;
}
alignas(32) constexpr Rgb24Masks kRgb24Masks = MakeRgb24Masks();

// 32 pixels of B, G, R bytes -> 96 bytes B, G, R, ...: per 128-bit lane (16
// pixels) three shuffles per part, then the lanes put in order.
inline void StoreRgb24x32(uint8_t* dst, __m256i b8, __m256i g8, __m256i r8) {
  const __m256i planes[3] = {b8, g8, r8};
  __m256i out[3];
  for (int part = 0; part < 3; ++part) {
    __m256i acc = _mm256_setzero_si256();
    for (int ch = 0; ch < 3; ++ch)
      acc = _mm256_or_si256(acc, _mm256_shuffle_epi8(planes[ch], _mm256_load_si256(
                                     reinterpret_cast<const __m256i*>(kRgb24Masks.m[part][ch]))));
    out[part] = acc;  // lo lane: bytes 16p.. of pixels 0..15; hi lane: of pixels 16..31
  }
  __m256i* p = reinterpret_cast<__m256i*>(dst);
  _mm256_storeu_si256(p + 0, _mm256_permute2x128_si256(out[0], out[1], 0x20));
  _mm256_storeu_si256(p + 1, _mm256_permute2x128_si256(out[2], out[0], 0x30));
  _mm256_storeu_si256(p + 2, _mm256_permute2x128_si256(out[1], out[2], 0x31));
}

template <class L>
inline void StoreBytes(uint8_t* dst, const Channels& c) {
  const __m256i b8 = ToBytes(c.b), g8 = ToBytes(c.g), r8 = ToBytes(c.r);
  if constexpr (L::kBytes == 3)
    StoreRgb24x32(dst, b8, g8, r8);
  else
    StoreLayout32<L>(dst, b8, g8, r8);
}

template <class L>
void FixedPointRow(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                   std::ptrdiff_t count) {
  std::ptrdiff_t x = 0;
  for (; x + 32 <= count; x += 32)
    StoreBytes<L>(dst + x * L::kBytes, FixedPoint(LoadBlocks(y + x, u + x / 2, v + x / 2)));
  FixedPointRowRange<L>(dst, y, u, v, x, count);
}

template <class L>
void TableRow(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
              std::ptrdiff_t count) {
  std::ptrdiff_t x = 0;
  for (; x + 32 <= count; x += 32)
    StoreBytes<L>(dst + x * 4, TableMethod(LoadBlocks(y + x, u + x / 2, v + x / 2)));
  TableRowRange<L>(dst, y, u, v, x, count);
}

// Error carry of one channel over 16 blocks. The carry entering a pixel is, in
// its low three bits, the sum of the values of the row's earlier pixels (mod
// 2^16, a multiple of 8): with t = even + odd per block and P its inclusive
// prefix sum over the blocks, the even pixel of block k gets in + P - t, the
// odd one in + P - odd. `in` holds the entering carry in every lane and
// becomes the leaving one.
inline void AddCarry(Pair& p, __m256i& in) {
  const __m256i t = _mm256_add_epi16(p.e, p.o);
  __m256i s = _mm256_add_epi16(t, _mm256_slli_si256(t, 2));
  s = _mm256_add_epi16(s, _mm256_slli_si256(s, 4));
  s = _mm256_add_epi16(s, _mm256_slli_si256(s, 8));  // within each 128-bit half
  const __m256i last = _mm256_shuffle_epi32(_mm256_shufflehi_epi16(s, 0xff), 0xff);
  const __m256i low = _mm256_permute2x128_si256(last, last, 0x08);  // [0 | total of half 0]
  s = _mm256_add_epi16(_mm256_add_epi16(s, low), in);
  const __m256i seven = _mm256_set1_epi16(7);
  const __m256i ce = _mm256_and_si256(_mm256_sub_epi16(s, t), seven);
  const __m256i co = _mm256_and_si256(_mm256_sub_epi16(s, p.o), seven);
  in = _mm256_add_epi16(in, _mm256_add_epi16(last, low));  // [.. | in + total]
  in = _mm256_permute2x128_si256(in, in, 0x11);
  p.e = _mm256_add_epi16(p.e, ce);
  p.o = _mm256_add_epi16(p.o, co);
}

inline __m256i Clamp255(__m256i v) {
  return _mm256_min_epi16(_mm256_max_epi16(v, _mm256_setzero_si256()), _mm256_set1_epi16(255));
}

template <class F>
inline __m256i PackWord(__m256i b, __m256i g, __m256i r) {
  const __m256i rf =
      _mm256_slli_epi16(_mm256_and_si256(Clamp255(r), _mm256_set1_epi16(0xf8)), F::kRedPos - 3);
  const __m256i gmask = _mm256_set1_epi16(static_cast<int16_t>((0xff << F::kGreenDrop) & 0xff));
  const __m256i gf =
      _mm256_slli_epi16(_mm256_and_si256(Clamp255(g), gmask), F::kGreenPos - F::kGreenDrop);
  return _mm256_or_si256(_mm256_or_si256(rf, gf), _mm256_srli_epi16(Clamp255(b), 3));
}

template <class F>
void CarryRow(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
              std::ptrdiff_t count) {
  __m256i cb = _mm256_setzero_si256(), cg = cb, cr = cb;
  std::ptrdiff_t x = 0;
  for (; x + 32 <= count; x += 32) {
    Channels c = TableMethod(LoadBlocks(y + x, u + x / 2, v + x / 2));
    AddCarry(c.b, cb);
    AddCarry(c.g, cg);
    AddCarry(c.r, cr);
    const __m256i we = PackWord<F>(c.b.e, c.g.e, c.r.e), wo = PackWord<F>(c.b.o, c.g.o, c.r.o);
    const __m256i lo = _mm256_unpacklo_epi16(we, wo), hi = _mm256_unpackhi_epi16(we, wo);
    __m256i* p = reinterpret_cast<__m256i*>(dst + x * 2);
    _mm256_storeu_si256(p, _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(p + 1, _mm256_permute2x128_si256(lo, hi, 0x31));
  }
  RowCarry carry{_mm256_cvtsi256_si32(cb) & 7, _mm256_cvtsi256_si32(cg) & 7,
                 _mm256_cvtsi256_si32(cr) & 7};
  CarryRowRange<F>(dst, y, u, v, x, count, carry);
}

}  // namespace

void YuvToRgb32Row_avx2(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                        std::ptrdiff_t count) {
  FixedPointRow<Rgb32Layout>(dst, y, u, v, count);
}
void YuvToRgb24Row_avx2(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                        std::ptrdiff_t count) {
  FixedPointRow<Rgb24Layout>(dst, y, u, v, count);
}
void YuvToAbgrRow_avx2(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                       std::ptrdiff_t count) {
  TableRow<AbgrLayout>(dst, y, u, v, count);
}
void YuvToArgbRow_avx2(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                       std::ptrdiff_t count) {
  TableRow<ArgbLayout>(dst, y, u, v, count);
}
void YuvToRgbaRow_avx2(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                       std::ptrdiff_t count) {
  TableRow<RgbaLayout>(dst, y, u, v, count);
}
void YuvToRgb555Row_avx2(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                         std::ptrdiff_t count) {
  CarryRow<Rgb555Format>(dst, y, u, v, count);
}
void YuvToRgb565Row_avx2(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                         std::ptrdiff_t count) {
  CarryRow<Rgb565Format>(dst, y, u, v, count);
}

}  // namespace lumoconv2::yuv

#endif
