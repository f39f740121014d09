// Y'CbCr -> RGB rows, AVX-512: 64 pixels per step (body in
// frame_convert_yuv_to_rgb_simd.h). The channel bytes stay in the packs' lane
// order; the packed-plane stores of lanes_avx512.h put them in pixel order.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "convert/frame_convert_yuv_to_rgb_simd.h"
#include "convert/lanes_avx512.h"

namespace lumoconv2::frame {
namespace {

struct Avx512 : Avx512Lanes {
  static constexpr std::ptrdiff_t kPixels = 64;
  static Reg MulHiU(Reg a, Reg b) { return _mm512_mulhi_epu16(a, b); }
  static Reg PackUs(Reg a, Reg b) { return _mm512_packus_epi16(a, b); }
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
  static void StorePlanes4(uint8_t* dst, Reg p0, Reg p1, Reg p2, Reg p3) { StorePackedPlanes4(dst, p0, p1, p2, p3); }
  static void StorePlanes3(uint8_t* dst, Reg p0, Reg p1, Reg p2) { StorePackedPlanes3(dst, p0, p1, p2); }
};

}  // namespace

extern const YuvToRgbRows kYuvToRgbRowsAvx512 = LUMOCONV2_YUV_TO_RGB_ROWS_AND_3(Avx512);

}  // namespace lumoconv2::frame

#endif
