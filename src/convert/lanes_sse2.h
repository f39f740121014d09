// Element-wise operations on SSE2 registers for the conversion kernels written
// over register traits (yv12_to_rgb_simd.h, packed422_simd.h,
// rgb_to_yv12_simd.h). Included only by *_sse2.cc files; internal linkage, so
// no copy built with other instruction-set flags can stand in for these.
#ifndef LUMOCONV2_CONVERT_LANES_SSE2_H
#define LUMOCONV2_CONVERT_LANES_SSE2_H

#include <emmintrin.h>

#include <cstdint>

namespace lumoconv2 {
namespace {

// 16-bit lanes unless the name says otherwise.
struct Sse2Lanes {
  using Reg = __m128i;
  static Reg Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const Reg*>(p)); }
  static void Store(uint8_t* p, Reg r) { _mm_storeu_si128(reinterpret_cast<Reg*>(p), r); }
  static Reg Zero() { return _mm_setzero_si128(); }
  static Reg Set8(int x) { return _mm_set1_epi8(static_cast<char>(x)); }
  static Reg Set16(int x) { return _mm_set1_epi16(static_cast<short>(x)); }
  static Reg Set32(int32_t x) { return _mm_set1_epi32(x); }
  static Reg Add(Reg a, Reg b) { return _mm_add_epi16(a, b); }
  static Reg AddSat(Reg a, Reg b) { return _mm_adds_epi16(a, b); }
  static Reg Sub(Reg a, Reg b) { return _mm_sub_epi16(a, b); }
  static Reg MulLo(Reg a, Reg b) { return _mm_mullo_epi16(a, b); }
  static Reg MulHi(Reg a, Reg b) { return _mm_mulhi_epi16(a, b); }
  static Reg And(Reg a, Reg b) { return _mm_and_si128(a, b); }
  static Reg Or(Reg a, Reg b) { return _mm_or_si128(a, b); }
  static Reg Xor(Reg a, Reg b) { return _mm_xor_si128(a, b); }
  static Reg CmpGt(Reg a, Reg b) { return _mm_cmpgt_epi16(a, b); }  // signed; all ones where a > b
  static Reg Min(Reg a, Reg b) { return _mm_min_epi16(a, b); }
  static Reg Max(Reg a, Reg b) { return _mm_max_epi16(a, b); }
  static Reg AvgU(Reg a, Reg b) { return _mm_avg_epu16(a, b); }
  static Reg AvgU8(Reg a, Reg b) { return _mm_avg_epu8(a, b); }
  template <int n> static Reg Shl(Reg a) { return _mm_slli_epi16(a, n); }
  template <int n> static Reg Shr(Reg a) { return _mm_srli_epi16(a, n); }
  template <int n> static Reg Sar(Reg a) { return _mm_srai_epi16(a, n); }
  static Reg Add32(Reg a, Reg b) { return _mm_add_epi32(a, b); }
  template <int n> static Reg Sar32(Reg a) { return _mm_srai_epi32(a, n); }
  static Reg Madd(Reg a, Reg b) { return _mm_madd_epi16(a, b); }  // 16 x 16 -> 32-bit pair sums
  static Reg DotAdd(Reg acc, Reg a, Reg b) { return Add32(acc, Madd(a, b)); }  // acc + Madd(a, b)
  static Reg Sub8(Reg a, Reg b) { return _mm_sub_epi8(a, b); }
  static Reg PackU8(Reg a, Reg b) { return _mm_packus_epi16(a, b); }  // signed 16 -> unsigned 8, saturated; in-lane
  static Reg ZipLo8(Reg a, Reg b) { return _mm_unpacklo_epi8(a, b); }
  static Reg ZipHi8(Reg a, Reg b) { return _mm_unpackhi_epi8(a, b); }
  static Reg ZipLo16(Reg a, Reg b) { return _mm_unpacklo_epi16(a, b); }  // within 128-bit lanes
  static Reg ZipHi16(Reg a, Reg b) { return _mm_unpackhi_epi16(a, b); }
  static int First(Reg a) { return _mm_cvtsi128_si32(a); }          // low 32 bits

  // Two vectors' elements interleaved, a0 b0 a1 b1 ..., as two vectors at p.
  static void StoreZip8(uint8_t* p, Reg a, Reg b) {
    Store(p, _mm_unpacklo_epi8(a, b));
    Store(p + 16, _mm_unpackhi_epi8(a, b));
  }
  static void StoreZip16(uint8_t* p, Reg a, Reg b) {
    Store(p, _mm_unpacklo_epi16(a, b));
    Store(p + 16, _mm_unpackhi_epi16(a, b));
  }
};

}  // namespace
}  // namespace lumoconv2

#endif
