// The SSE2 registers of the curve-graded looks' bodies (curve_looks_simd.h): 4
// pixels per group, arithmetic in 16-bit lanes. Shared by the SSE2 and SSSE3
// implementations; included only by *_sse2.cc and *_ssse3.cc files (an unnamed
// namespace: one copy per file).
#ifndef LUMOCONV2_ENGINE_CURVE_LOOKS_SSE2_LANES_H
#define LUMOCONV2_ENGINE_CURVE_LOOKS_SSE2_LANES_H

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "engine/curve_looks_simd.h"

namespace lumoconv2 {
namespace {

struct Sse2 {
  using Reg = __m128i;
  static constexpr std::size_t kPixels = 4;
  static constexpr bool kMapsWords = false;  // no gather: the pixel loop maps
  static void MapGroup(uint8_t*, const uint8_t*, const ChannelWords&, curve_simd::AlphaPass, const uint8_t*) {}
  struct Pair {
    Reg lo, hi;
  };
  static Pair Load(const uint8_t* p) {
    const Reg v = _mm_loadu_si128(reinterpret_cast<const Reg*>(p));
    const Reg z = _mm_setzero_si128();
    return {_mm_unpacklo_epi8(v, z), _mm_unpackhi_epi8(v, z)};
  }
  static constexpr bool kSoftOverlayBytes = false;  // the 16-bit lane steps serve
  // Mask bytes as factors of Scale: each byte in the high half of its lane.
  static Pair LoadFactors(const uint8_t* p) {
    const Reg v = _mm_loadu_si128(reinterpret_cast<const Reg*>(p));
    const Reg z = _mm_setzero_si128();
    return {_mm_unpacklo_epi8(z, v), _mm_unpackhi_epi8(z, v)};
  }
  // The factors of 255 - byte.
  static Pair LoadNotFactors(const uint8_t* p) {
    const Reg v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const Reg*>(p)), _mm_set1_epi8(-1));
    const Reg z = _mm_setzero_si128();
    return {_mm_unpacklo_epi8(z, v), _mm_unpackhi_epi8(z, v)};
  }
  // (a * byte) >> 8 for the byte of a factor: one high multiply.
  static Reg Scale(Reg a, Reg factor) { return _mm_mulhi_epu16(a, factor); }
  static void Store(uint8_t* p, Reg lo, Reg hi) {
    _mm_storeu_si128(reinterpret_cast<Reg*>(p), _mm_packus_epi16(lo, hi));
  }
  static void PairBytes(const uint8_t* a, const uint8_t* b, uint16_t* out) {
    const Reg x = _mm_loadu_si128(reinterpret_cast<const Reg*>(a));
    const Reg y = _mm_loadu_si128(reinterpret_cast<const Reg*>(b));
    _mm_storeu_si128(reinterpret_cast<Reg*>(out), _mm_unpacklo_epi8(x, y));
    _mm_storeu_si128(reinterpret_cast<Reg*>(out) + 1, _mm_unpackhi_epi8(x, y));
  }
  static Reg Set1(int x) { return _mm_set1_epi16(static_cast<short>(x)); }
  static Reg Add(Reg a, Reg b) { return _mm_add_epi16(a, b); }
  static Reg Sub(Reg a, Reg b) { return _mm_sub_epi16(a, b); }
  static Reg Xor(Reg a, Reg b) { return _mm_xor_si128(a, b); }
  static Reg And(Reg a, Reg b) { return _mm_and_si128(a, b); }
  static Reg Or(Reg a, Reg b) { return _mm_or_si128(a, b); }
  static Reg Mul(Reg a, Reg b) { return _mm_mullo_epi16(a, b); }
  static Reg Shr7(Reg a) { return _mm_srli_epi16(a, 7); }
  // (a * wa + b * wb) >> 7 as b + ((a - b) * wa) >> 7: 128 b is a whole
  // multiple of 128, so the arithmetic shift of the signed difference product
  // (at most 255 * 128 in size) floors the same. One multiply; the weight is
  // kept opaque so that the compiler does not unfold it into shifts and adds.
  template <int kWa, int kWb>
  static Reg Mix7(Reg a, Reg b) {
    static_assert(kWa + kWb == 128, "weights of a mean");
    Reg w = Set1(kWa);
#if defined(__GNUC__)
    __asm__("" : "+x"(w));
#endif
    return _mm_add_epi16(b, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(a, b), w), 7));
  }
  static Reg Shr8(Reg a) { return _mm_srli_epi16(a, 8); }
  static Reg CmpGt(Reg a, Reg b) { return _mm_cmpgt_epi16(a, b); }
  static Reg Min(Reg a, Reg b) { return _mm_min_epi16(a, b); }
  static Reg Grey(Reg px) {
    Reg t = _mm_madd_epi16(px, _mm_setr_epi16(29, 150, 76, 0, 29, 150, 76, 0));
    t = _mm_srli_epi32(_mm_add_epi32(t, _mm_shuffle_epi32(t, _MM_SHUFFLE(2, 3, 0, 1))), 8);
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(t, _MM_SHUFFLE(0, 0, 0, 0)), _MM_SHUFFLE(0, 0, 0, 0));
  }
};

}  // namespace
}  // namespace lumoconv2

#endif
