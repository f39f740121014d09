// Y'CbCr -> RGB rows, AVX-512: 64 pixels per step (body in
// frame_convert_yuv_to_rgb_simd.h). The channel bytes stay in the packs' lane
// order; two-table byte permutes (VPERMT2B) gather each output vector's bytes
// from the planes, three per 4-byte vector with a blend and two per 3-byte one.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "convert/frame_convert_yuv_to_rgb_simd.h"
#include "convert/lanes_avx512.h"

namespace lumoconv2::frame {
namespace {

// Byte m of output vector k holds channel c of pixel p; the index selects the
// pixel's byte in plane c (the second table for odd c of 4-byte pixels, for
// c = 1 of 3-byte ones; the 3-byte c = 2 bytes come from a one-table permute
// of the third plane with the same index, which reads its low six bits).
struct PermuteIndices {
  int8_t four[4][64], three[3][64];
};
constexpr PermuteIndices MakePermuteIndices() {
  PermuteIndices t{};
  for (int m = 0; m < 64; ++m) {
    for (int k = 0; k < 4; ++k) {
      const int p = 16 * k + m / 4, c = m % 4;
      t.four[k][m] = static_cast<int8_t>((c & 1 ? 64 : 0) + PackedPosition(p));
    }
    for (int k = 0; k < 3; ++k) {
      const int g = 64 * k + m, p = g / 3, c = g % 3;
      t.three[k][m] = static_cast<int8_t>((c == 1 ? 64 : 0) + PackedPosition(p));
    }
  }
  return t;
}
alignas(64) constexpr PermuteIndices kPermuteIndices = MakePermuteIndices();

// Bytes of 3-byte output vector k that hold channel 2.
constexpr __mmask64 ThirdChannelMask(int k) {
  __mmask64 mask = 0;
  for (int m = 0; m < 64; ++m)
    if ((64 * k + m) % 3 == 2) mask |= __mmask64{1} << m;
  return mask;
}

struct Avx512 : Avx512Lanes {
  static constexpr std::ptrdiff_t kPixels = 64;
  static Reg MulHiU(Reg a, Reg b) { return _mm512_mulhi_epu16(a, b); }
  static Reg PackUs(Reg a, Reg b) { return _mm512_packus_epi16(a, b); }
  static Reg Table(const int8_t* t) { return _mm512_load_si512(t); }
  // 32 bytes into the high byte of the 16-bit lanes, in order.
  static Reg LoadHalfShifted(const uint8_t* c) {
    const Reg bytes = _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(c)));
    const Reg high = _mm512_set_epi64(0x1f001e001d001c00, 0x1b001a0019001800, 0x1700160015001400, 0x1300120011001000,
                                      0x0f000e000d000c00, 0x0b000a0009000800, 0x0700060005000400, 0x0300020001000000);
    return _mm512_maskz_permutexvar_epi8(0xaaaaaaaaaaaaaaaa, high, bytes);
  }
  // The low and high 16-bit halves of the 32 elements at p, in element order.
  static void LoadHalves(const uint8_t* p, Reg* lo, Reg* hi) {
    const Reg a = Load(p), b = Load(p + 64);
    const Reg even = _mm512_set_epi64(0x003e003c003a0038, 0x0036003400320030, 0x002e002c002a0028, 0x0026002400220020,
                                      0x001e001c001a0018, 0x0016001400120010, 0x000e000c000a0008, 0x0006000400020000);
    *lo = _mm512_permutex2var_epi16(a, even, b);
    *hi = _mm512_permutex2var_epi16(a, _mm512_add_epi16(even, _mm512_set1_epi16(1)), b);
  }
  static void StorePlanes4(uint8_t* dst, Reg p0, Reg p1, Reg p2, Reg p3) {
    for (int k = 0; k < 4; ++k) {
      const Reg idx = Table(kPermuteIndices.four[k]);
      const Reg low = _mm512_permutex2var_epi8(p0, idx, p1), high = _mm512_permutex2var_epi8(p2, idx, p3);
      Store(dst + 64 * k, _mm512_mask_blend_epi8(0xcccccccccccccccc, low, high));
    }
  }
  static void StorePlanes3(uint8_t* dst, Reg p0, Reg p1, Reg p2) {
    constexpr __mmask64 third[3] = {ThirdChannelMask(0), ThirdChannelMask(1), ThirdChannelMask(2)};
    for (int k = 0; k < 3; ++k) {
      const Reg idx = Table(kPermuteIndices.three[k]);
      Store(dst + 64 * k, _mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(p0, idx, p1), third[k], idx, p2));
    }
  }
};

}  // namespace

extern const YuvToRgbRows kYuvToRgbRowsAvx512 = LUMOCONV2_YUV_TO_RGB_ROWS_AND_3(Avx512);

}  // namespace lumoconv2::frame

#endif
