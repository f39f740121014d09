// AVX-512 implementation of type 9's SIMD variant with no table in memory: the
// reciprocal of the mask byte (as its two bytes) and the burn curves by byte
// permutes (table_lookup_avx512.h), the burn on 16-bit lanes, the grey by byte
// dot products and the screen by byte products. 64 pixels per step go through
// the burn and the curves as byte planes (one table per plane, no alpha
// bytes, where a register of pixels would need a masked permute chain per
// table); the pixels after the last step take that chain register by
// register, the last under a byte mask.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86

#include <immintrin.h>

#include "engine/byte_lanes_avx512.h"
#include "engine/curve_looks.h"
#include "engine/curve_tables.h"
#include "engine/reciprocal_table.h"
#include "engine/table_lookup_avx512.h"

namespace lumoconv2 {

namespace {

// The low and the high byte of every reciprocal table entry.
struct ReciprocalBytes {
  uint8_t low[256], high[256];
  ReciprocalBytes() {
    for (int m = 0; m < 256; ++m) {
      low[m] = static_cast<uint8_t>(kReciprocalTableData.r[m] & 0xff);
      high[m] = static_cast<uint8_t>(kReciprocalTableData.r[m] >> 8);
    }
  }
};

// Burn(x, m) of every byte: 255 - min((r[m] (255 - x)) >> 8, 255), 0 where
// m is 0. The reciprocal r[m] of each byte goes into a 16-bit lane from its
// two looked-up bytes, 255 - x into the lane's high byte, and their high
// product is the shifted one.
inline __m512i BurnBytes(__m512i x, __m512i m, const ByteTable256& low, const ByteTable256& high) {
  const __m512i ones = _mm512_set1_epi8(-1);
  const __m512i y = _mm512_xor_si512(x, ones);
  const __m512i l = Lookup256(low, m), h = Lookup256(high, m);
  const __m512i limit = _mm512_set1_epi16(255);
  const __m512i even = _mm512_mulhi_epu16(_mm512_mask_blend_epi8(kOddBytes, l, _mm512_slli_epi16(h, 8)),
                                          _mm512_slli_epi16(y, 8));
  const __m512i odd = _mm512_mulhi_epu16(_mm512_mask_blend_epi8(kOddBytes, _mm512_srli_epi16(l, 8), h),
                                         _mm512_andnot_si512(_mm512_set1_epi16(0xff), y));
  const __m512i t = JoinBytes(_mm512_min_epu16(even, limit), _mm512_min_epu16(odd, limit));
  return _mm512_maskz_sub_epi8(_mm512_test_epi8_mask(m, m), ones, t);
}

// (76 R + 150 G + 29 B) >> 8 of every pixel in all four of its bytes: unsigned
// bytes by signed weights, 150 as 127 + 23.
inline __m512i GreyBytes(__m512i x) {
  const __m512i first = _mm512_set1_epi32(29 | 127 << 8 | 76 << 16);
  const __m512i second = _mm512_set1_epi32(23 << 8);
  const __m512i sum = _mm512_dpbusd_epi32(_mm512_dpbusd_epi32(_mm512_setzero_si512(), x, first), x, second);
  const __m512i spread = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12));
  return _mm512_shuffle_epi8(_mm512_srli_epi32(sum, 8), spread);
}

// Screen8(grey, b) = 255 - ((255 - grey)(255 - b) >> 8) on all four bytes of
// each pixel, grey from the curved bytes x.
inline __m512i GreyScreen(__m512i x, __m512i b) {
  const __m512i ones = _mm512_set1_epi8(-1);
  return _mm512_xor_si512(ByteProductHigh(_mm512_xor_si512(GreyBytes(x), ones), _mm512_xor_si512(b, ones)), ones);
}

}  // namespace

void BurnScreenRun_avx512(uint8_t* frame, std::size_t n, uint8_t* const* masks) {
  static const ReciprocalBytes reciprocal;
  const ByteTable256 low(reciprocal.low), high(reciprocal.high);
  const ByteTable256 curves[3] = {ByteTable256(kBurnScreenCurves.blue), ByteTable256(kBurnScreenCurves.green),
                                  ByteTable256(kBurnScreenCurves.red)};
  const BytePlanes planes;
  const __mmask64 lanes[3] = {kPixelByte[0], kPixelByte[1], kPixelByte[2]};
  ForEachBlock(
      frame, n,
      [&](uint8_t* f, const uint8_t* a, const uint8_t* b) {
        __m512i px[4], am[4], bm[4], plane[4], aPlane[4];
        Load64Pixels(f, px);
        Load64Pixels(a, am);
        planes.Split(px, plane);
        planes.Split(am, aPlane);
        // curve_c[Burn(x, a)] per colour plane (byte 3 does not count in the grey)
        for (int c = 0; c < 3; ++c) plane[c] = Lookup256(curves[c], BurnBytes(plane[c], aPlane[c], low, high));
        planes.Join(plane, px);
        Load64Pixels(b, bm);
        for (int k = 0; k < 4; ++k) px[k] = GreyScreen(px[k], bm[k]);
        Store64Pixels(f, px);
      },
      [&](__m512i f, __m512i a, __m512i b) {
        return GreyScreen(LookupLanes(curves, lanes, BurnBytes(f, a, low, high)), b);
      },
      masks[0], masks[1]);
}

}  // namespace lumoconv2

#endif
