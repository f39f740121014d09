// 4-byte RGB -> Y'CbCr rows, AVX-512: 64 pixels per step (bodies in
// frame_convert_rgb_to_yuv_simd.h), the pair-sum multiplies fused with their
// accumulation into 16-bit dot products (VPDPWSSD). The 32 registers hold the
// weights and the step's partial results without spilling.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "convert/frame_convert_rgb_to_yuv_simd.h"
#include "convert/lanes_avx512.h"

namespace lumoconv2::frame {
namespace {

// Byte j of 16 4-byte groups: byte j % 4 of 3-byte pixel j / 4 (the fourth
// repeats the third).
struct Groups3 {
  int8_t byte[64];
};
constexpr Groups3 MakeGroups3() {
  Groups3 t{};
  for (int j = 0; j < 64; ++j) t.byte[j] = static_cast<int8_t>(3 * (j / 4) + (j % 4 < 3 ? j % 4 : 2));
  return t;
}
alignas(64) constexpr Groups3 kGroups3 = MakeGroups3();

struct RgbToYuvAvx512 : Avx512Lanes {
  static constexpr std::ptrdiff_t kChunk = 64;
  static constexpr bool kDotAdd = true;
  // 16 3-byte pixels: a masked load of their 48 bytes (nothing past them) and
  // one byte permute.
  static constexpr std::ptrdiff_t kSlack3 = 0;
  static Reg LoadPixels3(const uint8_t* p) {
    return _mm512_permutexvar_epi8(_mm512_load_si512(kGroups3.byte),
                                   _mm512_maskz_loadu_epi8((__mmask64{1} << 48) - 1, p));
  }
  // acc + the pair sums of a * w in each 32-bit element (sums are far from overflow).
  static Reg DotAdd(Reg acc, Reg a, Reg w) { return _mm512_dpwssd_epi32(acc, a, w); }

  // The in-lane packs leave 4-pixel groups in the order 0 4 8 12 | 1 5 9 13 |
  // 2 6 10 14 | 3 7 11 15; one cross-lane permute puts them back.
  static Reg PackLuma(Reg r0, Reg r1) { return _mm512_packs_epi32(r0, r1); }
  static void StoreLuma(uint8_t* y, Reg p0, Reg p1) {
    const Reg order = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    _mm512_storeu_si512(y, _mm512_permutexvar_epi32(order, _mm512_packus_epi16(p0, p1)));
  }
  // Per 128-bit lane a0+a1, a2+a3, b0+b1, b2+b3, from shuffles of the even
  // and the odd elements.
  static Reg PairSum(Reg a, Reg b) {
    const __m512 fa = _mm512_castsi512_ps(a), fb = _mm512_castsi512_ps(b);
    const Reg even = _mm512_castps_si512(_mm512_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0)));
    const Reg odd = _mm512_castps_si512(_mm512_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm512_add_epi32(even, odd);
  }
  // Lane i of e0 holds samples 2i, 2i+1, 8+2i, 9+2i, e1 the same 16 later:
  // after the packs, 16-bit element 8i + j (j < 4) holds sample pair 4j + i.
  static void StoreChroma(uint8_t* c, Reg e0, Reg e1) {
    const Reg w = _mm512_packs_epi32(e0, e1);
    const Reg b = _mm512_packus_epi16(w, w);
    const Reg order = _mm512_setr_epi32(0x00080000, 0x00180010, 0x00090001, 0x00190011, 0x000a0002, 0x001a0012,
                                        0x000b0003, 0x001b0013, 0, 0, 0, 0, 0, 0, 0, 0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(c), _mm512_castsi512_si256(_mm512_permutexvar_epi16(order, b)));
  }
};

}  // namespace

extern const RgbToYuvRows kRgbToYuvRowsAvx512 = LUMOCONV2_RGB_TO_YUV_ROWS_AND_3(RgbToYuvAvx512);

}  // namespace lumoconv2::frame

#endif
