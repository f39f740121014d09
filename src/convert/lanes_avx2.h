// Element-wise operations on AVX2 registers for the conversion kernels written
// over register traits (yv12_to_rgb_simd.h, packed422_simd.h,
// rgb_to_yv12_simd.h). Included only by *_avx2.cc files; internal linkage, so
// no copy built with other instruction-set flags can stand in for these.
#ifndef LUMOCONV2_CONVERT_LANES_AVX2_H
#define LUMOCONV2_CONVERT_LANES_AVX2_H

#include <immintrin.h>

#include <cstdint>

namespace lumoconv2 {
namespace {

// 16-bit lanes unless the name says otherwise.
struct Avx2Lanes {
  using Reg = __m256i;
  static Reg Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const Reg*>(p)); }
  static void Store(uint8_t* p, Reg r) { _mm256_storeu_si256(reinterpret_cast<Reg*>(p), r); }
  static Reg Zero() { return _mm256_setzero_si256(); }
  static Reg Set8(int x) { return _mm256_set1_epi8(static_cast<char>(x)); }
  static Reg Set16(int x) { return _mm256_set1_epi16(static_cast<short>(x)); }
  static Reg Set32(int32_t x) { return _mm256_set1_epi32(x); }
  static Reg Add(Reg a, Reg b) { return _mm256_add_epi16(a, b); }
  static Reg AddSat(Reg a, Reg b) { return _mm256_adds_epi16(a, b); }
  static Reg Sub(Reg a, Reg b) { return _mm256_sub_epi16(a, b); }
  static Reg MulLo(Reg a, Reg b) { return _mm256_mullo_epi16(a, b); }
  static Reg MulHi(Reg a, Reg b) { return _mm256_mulhi_epi16(a, b); }
  static Reg And(Reg a, Reg b) { return _mm256_and_si256(a, b); }
  static Reg Or(Reg a, Reg b) { return _mm256_or_si256(a, b); }
  static Reg Xor(Reg a, Reg b) { return _mm256_xor_si256(a, b); }
  static Reg CmpGt(Reg a, Reg b) { return _mm256_cmpgt_epi16(a, b); }  // signed; all ones where a > b
  static Reg Min(Reg a, Reg b) { return _mm256_min_epi16(a, b); }
  static Reg Max(Reg a, Reg b) { return _mm256_max_epi16(a, b); }
  static Reg AvgU(Reg a, Reg b) { return _mm256_avg_epu16(a, b); }
  static Reg AvgU8(Reg a, Reg b) { return _mm256_avg_epu8(a, b); }
  template <int n> static Reg Shl(Reg a) { return _mm256_slli_epi16(a, n); }
  template <int n> static Reg Shr(Reg a) { return _mm256_srli_epi16(a, n); }
  template <int n> static Reg Sar(Reg a) { return _mm256_srai_epi16(a, n); }
  static Reg Add32(Reg a, Reg b) { return _mm256_add_epi32(a, b); }
  template <int n> static Reg Sar32(Reg a) { return _mm256_srai_epi32(a, n); }
  static Reg Madd(Reg a, Reg b) { return _mm256_madd_epi16(a, b); }  // 16 x 16 -> 32-bit pair sums
  static Reg DotAdd(Reg acc, Reg a, Reg b) { return Add32(acc, Madd(a, b)); }  // acc + Madd(a, b)
  static Reg Sub8(Reg a, Reg b) { return _mm256_sub_epi8(a, b); }
  static Reg PackU8(Reg a, Reg b) { return _mm256_packus_epi16(a, b); }  // signed 16 -> unsigned 8, saturated; in-lane
  static Reg ZipLo8(Reg a, Reg b) { return _mm256_unpacklo_epi8(a, b); }
  static Reg ZipHi8(Reg a, Reg b) { return _mm256_unpackhi_epi8(a, b); }
  static Reg ZipLo16(Reg a, Reg b) { return _mm256_unpacklo_epi16(a, b); }  // within 128-bit lanes
  static Reg ZipHi16(Reg a, Reg b) { return _mm256_unpackhi_epi16(a, b); }
  static int First(Reg a) { return _mm256_cvtsi256_si32(a); }          // low 32 bits

  // Two vectors' elements interleaved, a0 b0 a1 b1 ..., as two vectors at p
  // (the in-lane unpacks give [0-15 | 32-47] and [16-31 | 48-63] of the bytes).
  static void StoreZip8(uint8_t* p, Reg a, Reg b) {
    StoreHalves(p, _mm256_unpacklo_epi8(a, b), _mm256_unpackhi_epi8(a, b));
  }
  static void StoreZip16(uint8_t* p, Reg a, Reg b) {
    StoreHalves(p, _mm256_unpacklo_epi16(a, b), _mm256_unpackhi_epi16(a, b));
  }
  static void StoreHalves(uint8_t* p, Reg lo, Reg hi) {
    Store(p, _mm256_permute2x128_si256(lo, hi, 0x20));
    Store(p + 32, _mm256_permute2x128_si256(lo, hi, 0x31));
  }
};

}  // namespace
}  // namespace lumoconv2

#endif
