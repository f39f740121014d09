// AVX-512 implementation of type 9's SIMD variant, 16 pixels per register and
// no table in memory: the reciprocal of the mask byte (as its two bytes) and
// the burn curves by byte permutes (table_lookup_avx512.h), the burn on 16-bit
// lanes, the grey by byte dot products and the screen by byte products. The
// last pixels go through the same steps under a byte mask.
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
// m is 0. With r = 256 h + l the shifted product is h (255 - x) + ((l (255 - x)) >> 8),
// at most 65279, so 16-bit lanes hold it.
inline __m512i BurnBytes(__m512i x, __m512i m, const ByteTable256& low, const ByteTable256& high) {
  const __m512i ones = _mm512_set1_epi8(-1);
  const __m512i y = _mm512_xor_si512(x, ones);
  const __m512i l = Lookup256(low, m), h = Lookup256(high, m);
  const auto lanes = [](__m512i yw, __m512i lw, __m512i hw) {
    const __m512i t = _mm512_add_epi16(_mm512_mullo_epi16(hw, yw), _mm512_srli_epi16(_mm512_mullo_epi16(lw, yw), 8));
    return _mm512_min_epu16(t, _mm512_set1_epi16(255));
  };
  const __m512i t = JoinBytes(lanes(EvenBytes(y), EvenBytes(l), EvenBytes(h)), lanes(OddBytes(y), OddBytes(l), OddBytes(h)));
  return _mm512_maskz_mov_epi8(_mm512_test_epi8_mask(m, m), _mm512_xor_si512(t, ones));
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

}  // namespace

void BurnScreenRun_avx512(uint8_t* frame, std::size_t n, uint8_t* const* masks) {
  static const ReciprocalBytes reciprocal;
  const ByteTable256 low(reciprocal.low), high(reciprocal.high);
  const ByteTable256 curves[3] = {ByteTable256(kBurnScreenCurves.blue), ByteTable256(kBurnScreenCurves.green),
                              ByteTable256(kBurnScreenCurves.red)};
  const __mmask64 lanes[3] = {kPixelByte[0], kPixelByte[1], kPixelByte[2]};
  const __m512i ones = _mm512_set1_epi8(-1);
  ForEachRegister(
      frame, n,
      [&](__m512i f, __m512i a, __m512i b) {
        // curve_k[Burn(x, a)] on the colour bytes (byte 3's burn does not count in the grey)
        const __m512i x = LookupLanes(curves, lanes, BurnBytes(f, a, low, high));
        // Screen8(grey, b) = 255 - ((255 - grey)(255 - b) >> 8) on all four bytes
        return _mm512_xor_si512(ByteProductHigh(_mm512_xor_si512(GreyBytes(x), ones), _mm512_xor_si512(b, ones)),
                                ones);
      },
      masks[0], masks[1]);
}

}  // namespace lumoconv2

#endif
