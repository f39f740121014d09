// Y'CbCr -> 4-byte RGB rows, SSE2: 16 pixels per step (body in
// frame_convert_yuv_to_rgb_simd.h).
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include "convert/frame_convert_yuv_to_rgb_simd.h"
#include "convert/lanes_sse2.h"

namespace lumoconv2::frame {
namespace {

struct Sse2 : Sse2Lanes {
  static constexpr std::ptrdiff_t kPixels = 16;
  static Reg MulHiU(Reg a, Reg b) { return _mm_mulhi_epu16(a, b); }
  static Reg PackUs(Reg a, Reg b) { return _mm_packus_epi16(a, b); }
  static Reg Zip8Lo(Reg a, Reg b) { return _mm_unpacklo_epi8(a, b); }
  static Reg Zip8Hi(Reg a, Reg b) { return _mm_unpackhi_epi8(a, b); }
  static Reg Zip32Lo(Reg a, Reg b) { return _mm_unpacklo_epi32(a, b); }
  static Reg Zip32Hi(Reg a, Reg b) { return _mm_unpackhi_epi32(a, b); }
  // Zero as the first operand puts each sample in the high byte of its lane; the 64-bit load reads
  // no more than the 8 bytes used.
  static Reg LoadHalfShifted(const uint8_t* c) {
    return _mm_unpacklo_epi8(_mm_setzero_si128(), _mm_loadl_epi64(reinterpret_cast<const Reg*>(c)));
  }
  // The pack saturates as signed 32-bit, so each half is sign-extended first to keep its bits. A
  // low half of 0xc810 goes in as -14320 and comes out as 0xc810; zero-extended, it would be 51216
  // and clamp to 0x7fff.
  static void LoadHalves(const uint8_t* p, Reg* lo, Reg* hi) {
    const Reg a = Load(p), b = Load(p + 16);
    *lo = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
    *hi = _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16));
  }
  static void StorePixels(uint8_t* dst, Reg o0, Reg o1, Reg o2, Reg o3) {
    Store(dst, o0);
    Store(dst + 16, o1);
    Store(dst + 32, o2);
    Store(dst + 48, o3);
  }
};

}  // namespace

// Fills only the 4-byte layouts, so Row never needs StorePlanes3 from these traits.
extern const YuvToRgbRows kYuvToRgbRowsSse2 = LUMOCONV2_YUV_TO_RGB_ROWS(Sse2);

}  // namespace lumoconv2::frame

#endif
