// Element-wise operations on 512-bit registers (AVX-512 F and BW) for the
// conversion kernels written over register traits. Included only by
// *_avx512.cc files; internal linkage, as lanes_avx2.h.
//
// The operations match lanes_avx2.h lane for lane (packs and unpacks stay
// within 128-bit lanes), except that CmpGt gives an opmask, which Sub
// takes as "minus -1 where set", so a - CmpGt(x, y) reads as on the other
// instruction sets and costs no mask-to-vector move.
#ifndef LUMOCONV2_CONVERT_LANES_AVX512_H
#define LUMOCONV2_CONVERT_LANES_AVX512_H

#include <immintrin.h>

#include <cstdint>

namespace lumoconv2 {
namespace {

// 16-bit lanes unless the name says otherwise.
struct Avx512Lanes {
  using Reg = __m512i;
  using Mask = __mmask32;  // one bit per 16-bit lane
  static Reg Load(const uint8_t* p) { return _mm512_loadu_si512(p); }
  static void Store(uint8_t* p, Reg r) { _mm512_storeu_si512(p, r); }
  static Reg Zero() { return _mm512_setzero_si512(); }
  static Reg Set8(int x) { return _mm512_set1_epi8(static_cast<char>(x)); }
  static Reg Set16(int x) { return _mm512_set1_epi16(static_cast<short>(x)); }
  static Reg Set32(int32_t x) { return _mm512_set1_epi32(x); }
  static Reg Add(Reg a, Reg b) { return _mm512_add_epi16(a, b); }
  static Reg AddSat(Reg a, Reg b) { return _mm512_adds_epi16(a, b); }
  static Reg Sub(Reg a, Reg b) { return _mm512_sub_epi16(a, b); }
  // a + 1 where m is set: a minus the all-ones lane a vector compare would give.
  static Reg Sub(Reg a, Mask m) { return _mm512_mask_sub_epi16(a, m, a, _mm512_set1_epi16(-1)); }
  static Reg MulLo(Reg a, Reg b) { return _mm512_mullo_epi16(a, b); }
  static Reg MulHi(Reg a, Reg b) { return _mm512_mulhi_epi16(a, b); }
  static Reg And(Reg a, Reg b) { return _mm512_and_si512(a, b); }
  static Reg Or(Reg a, Reg b) { return _mm512_or_si512(a, b); }
  static Reg Xor(Reg a, Reg b) { return _mm512_xor_si512(a, b); }
  static Mask CmpGt(Reg a, Reg b) { return _mm512_cmpgt_epi16_mask(a, b); }  // signed
  static Reg Min(Reg a, Reg b) { return _mm512_min_epi16(a, b); }
  static Reg Max(Reg a, Reg b) { return _mm512_max_epi16(a, b); }
  static Reg AvgU(Reg a, Reg b) { return _mm512_avg_epu16(a, b); }
  static Reg AvgU8(Reg a, Reg b) { return _mm512_avg_epu8(a, b); }
  template <int n> static Reg Shl(Reg a) { return _mm512_slli_epi16(a, n); }
  template <int n> static Reg Shr(Reg a) { return _mm512_srli_epi16(a, n); }
  template <int n> static Reg Sar(Reg a) { return _mm512_srai_epi16(a, n); }
  static Reg Add32(Reg a, Reg b) { return _mm512_add_epi32(a, b); }
  template <int n> static Reg Sar32(Reg a) { return _mm512_srai_epi32(a, n); }
  static Reg Madd(Reg a, Reg b) { return _mm512_madd_epi16(a, b); }  // 16 x 16 -> 32-bit pair sums
  static Reg DotAdd(Reg acc, Reg a, Reg b) { return _mm512_dpwssd_epi32(acc, a, b); }  // acc + Madd(a, b), fused
  static Reg Sub8(Reg a, Reg b) { return _mm512_sub_epi8(a, b); }
  static Reg PackU8(Reg a, Reg b) { return _mm512_packus_epi16(a, b); }  // signed 16 -> unsigned 8, saturated; in-lane
  static Reg ZipLo8(Reg a, Reg b) { return _mm512_unpacklo_epi8(a, b); }
  static Reg ZipHi8(Reg a, Reg b) { return _mm512_unpackhi_epi8(a, b); }
  static Reg ZipLo16(Reg a, Reg b) { return _mm512_unpacklo_epi16(a, b); }  // within 128-bit lanes
  static Reg ZipHi16(Reg a, Reg b) { return _mm512_unpackhi_epi16(a, b); }
  static int First(Reg a) { return _mm512_cvtsi512_si32(a); }  // low 32 bits
};

// Byte of pixel p (0..63) in a channel vector packed (PackU8) from the even and
// the odd pixels of 2-pixel blocks: in each 16-byte lane the 8 even pixels,
// then the 8 odd.
constexpr int PackedPosition(int p) {
  const int m = p & 15;
  return (p & ~15) + (m % 2 == 0 ? m / 2 : 8 + m / 2);
}

// Permutes that interleave byte planes in PackedPosition order.
//  pair: two planes a, b into the words (a, b) of pixels 32h .. 32h + 31,
//    ordered so that the in-lane word unpacks of two such pairings give
//    pixels 32h .. 32h + 15 (low words of each lane) and 32h + 16 .. 32h + 31
//    (high words);
//  three: output vector o of 3-byte pixels (bytes 64o .. 64o + 63): its
//    channel 0 and 1 bytes from a two-table permute, its channel 2 bytes
//    (thirdBytes) from a one-table one.
struct PackedPlanePermutes {
  int8_t pair[2][64], three[3][64];
  uint64_t thirdBytes[3];
};
constexpr PackedPlanePermutes MakePackedPlanePermutes() {
  PackedPlanePermutes t{};
  for (int h = 0; h < 2; ++h)
    for (int w = 0; w < 32; ++w) {
      const int q = w / 8, r = w % 8;
      const int p = 32 * h + (r < 4 ? 4 * q + r : 16 + 4 * q + r - 4);
      t.pair[h][2 * w] = static_cast<int8_t>(PackedPosition(p));
      t.pair[h][2 * w + 1] = static_cast<int8_t>(64 + PackedPosition(p));
    }
  for (int o = 0; o < 3; ++o)
    for (int k = 0; k < 64; ++k) {
      const int byte = 64 * o + k, pixel = byte / 3, channel = byte % 3;
      t.three[o][k] = static_cast<int8_t>((channel == 1 ? 64 : 0) + PackedPosition(pixel));
      if (channel == 2) t.thirdBytes[o] |= uint64_t{1} << k;
    }
  return t;
}
alignas(64) constexpr PackedPlanePermutes kPackedPlanePermutes = MakePackedPlanePermutes();

// Four byte planes in PackedPosition order -> 64 four-byte pixels, p0 first
// in memory: four two-table permutes and four word unpacks.
inline void StorePackedPlanes4(uint8_t* dst, __m512i p0, __m512i p1, __m512i p2, __m512i p3) {
  const __m512i lo = _mm512_load_si512(kPackedPlanePermutes.pair[0]);
  const __m512i hi = _mm512_load_si512(kPackedPlanePermutes.pair[1]);
  const __m512i a0 = _mm512_permutex2var_epi8(p0, lo, p1), a1 = _mm512_permutex2var_epi8(p0, hi, p1);
  const __m512i b0 = _mm512_permutex2var_epi8(p2, lo, p3), b1 = _mm512_permutex2var_epi8(p2, hi, p3);
  _mm512_storeu_si512(dst, _mm512_unpacklo_epi16(a0, b0));
  _mm512_storeu_si512(dst + 64, _mm512_unpackhi_epi16(a0, b0));
  _mm512_storeu_si512(dst + 128, _mm512_unpacklo_epi16(a1, b1));
  _mm512_storeu_si512(dst + 192, _mm512_unpackhi_epi16(a1, b1));
}

// Three byte planes in PackedPosition order -> 64 three-byte pixels, p0 first
// in memory (the one-table permutes read the low six bits of the index).
inline void StorePackedPlanes3(uint8_t* dst, __m512i p0, __m512i p1, __m512i p2) {
  for (int o = 0; o < 3; ++o) {
    const __m512i idx = _mm512_load_si512(kPackedPlanePermutes.three[o]);
    _mm512_storeu_si512(dst + 64 * o, _mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(p0, idx, p1),
                                                                   kPackedPlanePermutes.thirdBytes[o], idx, p2));
  }
}

}  // namespace
}  // namespace lumoconv2

#endif
