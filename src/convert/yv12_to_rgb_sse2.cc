// YV12 -> packed RGB, SSE2 implementations: 16 pixels of one row per step,
// the pixels past the last whole step through the scalar row models.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include "convert/yv12_to_rgb.h"

namespace lumoconv2 {
namespace {

// 16 pixels: Y in 16-bit lanes (lo = pixels 0..7, hi = 8..15) and the chroma of
// each pixel (every sample repeated for its two columns), all minus their offset.
struct Samples16 {
  __m128i ylo, yhi, ulo, uhi, vlo, vhi;
};

inline Samples16 LoadSamples16(const uint8_t* y, const uint8_t* u, const uint8_t* v) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i c16 = _mm_set1_epi16(16), c128 = _mm_set1_epi16(128);
  const __m128i yb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
  __m128i ub = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u));
  __m128i vb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v));
  ub = _mm_unpacklo_epi8(ub, ub);
  vb = _mm_unpacklo_epi8(vb, vb);
  return {_mm_sub_epi16(_mm_unpacklo_epi8(yb, zero), c16),
          _mm_sub_epi16(_mm_unpackhi_epi8(yb, zero), c16),
          _mm_sub_epi16(_mm_unpacklo_epi8(ub, zero), c128),
          _mm_sub_epi16(_mm_unpackhi_epi8(ub, zero), c128),
          _mm_sub_epi16(_mm_unpacklo_epi8(vb, zero), c128),
          _mm_sub_epi16(_mm_unpackhi_epi8(vb, zero), c128)};
}

// Fixed-point channels of 8 pixels, unclamped 16-bit. Every sum fits 16 bits
// except 74 Yc + 129 Uc above 32767, where the saturated sum still gives B > 255.
struct Channels8 {
  __m128i b, g, r;
};

inline Channels8 FixedPoint8(__m128i yc, __m128i uc, __m128i vc) {
  const __m128i y = _mm_mullo_epi16(yc, _mm_set1_epi16(74));
  const __m128i r = _mm_add_epi16(y, _mm_mullo_epi16(vc, _mm_set1_epi16(102)));
  const __m128i g = _mm_add_epi16(y, _mm_add_epi16(_mm_mullo_epi16(uc, _mm_set1_epi16(-25)),
                                                   _mm_mullo_epi16(vc, _mm_set1_epi16(-52))));
  const __m128i b = _mm_adds_epi16(y, _mm_mullo_epi16(uc, _mm_set1_epi16(129)));
  return {_mm_srai_epi16(b, 6), _mm_srai_epi16(g, 6), _mm_srai_epi16(r, 6)};
}

// Factor pairs for _mm_madd_epi16: lanes (lo, hi, lo, hi, ...).
inline __m128i FactorPair(int32_t lo, int32_t hi) {
  return _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(lo) & 0xffffu) |
                                             static_cast<uint32_t>(hi) << 16));
}

// (a * fa + b * fb) >> 13 for 8 lanes, exact in 32 bits, packed back to 16.
inline __m128i MulAddShift13(__m128i a, __m128i b, __m128i factors) {
  const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(a, b), factors);
  const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(a, b), factors);
  return _mm_packs_epi32(_mm_srai_epi32(lo, kTableShift), _mm_srai_epi32(hi, kTableShift));
}

// Table-method B', G', R' of 8 pixels, unclamped 16-bit (-300..560).
inline Channels8 Table8(__m128i yc, __m128i uc, __m128i vc) {
  const __m128i fb = FactorPair(kTableLuma, kTableUBlue), fr = FactorPair(kTableLuma, kTableVRed);
  const __m128i fg = FactorPair(kTableLuma, -kTableUGreen), fv = FactorPair(-kTableVGreen, 0);
  const __m128i zero = _mm_setzero_si128();
  // G: Yc * 9535 - Uc * 3203 - Vc * 6660 in 32 bits.
  const __m128i glo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(yc, uc), fg),
                                    _mm_madd_epi16(_mm_unpacklo_epi16(vc, zero), fv));
  const __m128i ghi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(yc, uc), fg),
                                    _mm_madd_epi16(_mm_unpackhi_epi16(vc, zero), fv));
  return {MulAddShift13(yc, uc, fb),
          _mm_packs_epi32(_mm_srai_epi32(glo, kTableShift), _mm_srai_epi32(ghi, kTableShift)),
          MulAddShift13(yc, vc, fr)};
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
void FixedPointRow(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                   std::ptrdiff_t count) {
  std::ptrdiff_t x = 0;
  for (; x + 16 <= count; x += 16) {
    const Samples16 s = LoadSamples16(y + x, u + x / 2, v + x / 2);
    const Channels8 lo = FixedPoint8(s.ylo, s.ulo, s.vlo), hi = FixedPoint8(s.yhi, s.uhi, s.vhi);
    const __m128i b8 = _mm_packus_epi16(lo.b, hi.b), g8 = _mm_packus_epi16(lo.g, hi.g),
                  r8 = _mm_packus_epi16(lo.r, hi.r);
    if constexpr (L::kBytes == 3)
      StoreRgb24x16(dst + x * 3, b8, g8, r8);
    else
      StoreLayout16<L>(dst + x * 4, b8, g8, r8);
  }
  FixedPointRowRange<L>(dst, y, u, v, x, count);
}

template <class L>
void TableRow(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
              std::ptrdiff_t count) {
  std::ptrdiff_t x = 0;
  for (; x + 16 <= count; x += 16) {
    const Samples16 s = LoadSamples16(y + x, u + x / 2, v + x / 2);
    const Channels8 lo = Table8(s.ylo, s.ulo, s.vlo), hi = Table8(s.yhi, s.uhi, s.vhi);
    StoreLayout16<L>(dst + x * 4, _mm_packus_epi16(lo.b, hi.b), _mm_packus_epi16(lo.g, hi.g),
                     _mm_packus_epi16(lo.r, hi.r));
  }
  TableRowRange<L>(dst, y, u, v, x, count);
}

// Error carry of one channel over 8 pixels. The carry entering pixel n is, in
// its low three bits, the sum of the values of pixels 0..n-1 of the row, so an
// exclusive prefix sum (mod 2^16, a multiple of 8) gives every carry at once.
// `in` holds the carry entering the step in every lane; it becomes the one leaving.
inline __m128i AddCarry(__m128i x, __m128i& in) {
  __m128i s = _mm_add_epi16(x, _mm_slli_si128(x, 2));
  s = _mm_add_epi16(s, _mm_slli_si128(s, 4));
  s = _mm_add_epi16(s, _mm_slli_si128(s, 8));  // inclusive prefix sums
  const __m128i carry = _mm_and_si128(_mm_add_epi16(_mm_sub_epi16(s, x), in), _mm_set1_epi16(7));
  const __m128i total = _mm_add_epi16(s, in);
  in = _mm_shuffle_epi32(_mm_shufflehi_epi16(total, 0xff), 0xff);
  return _mm_add_epi16(x, carry);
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
    const Samples16 s = LoadSamples16(y + x, u + x / 2, v + x / 2);
    const Channels8 lo = Table8(s.ylo, s.ulo, s.vlo);
    const __m128i blo = AddCarry(lo.b, cb), glo = AddCarry(lo.g, cg), rlo = AddCarry(lo.r, cr);
    const Channels8 hi = Table8(s.yhi, s.uhi, s.vhi);
    const __m128i bhi = AddCarry(hi.b, cb), ghi = AddCarry(hi.g, cg), rhi = AddCarry(hi.r, cr);
    __m128i* p = reinterpret_cast<__m128i*>(dst + x * 2);
    _mm_storeu_si128(p, PackWord<F>(blo, glo, rlo));
    _mm_storeu_si128(p + 1, PackWord<F>(bhi, ghi, rhi));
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

}  // namespace lumoconv2

#endif
