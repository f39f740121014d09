// Register traits of the 4-byte RGB -> Y'CbCr rows on AVX2 registers (32
// pixels per step), shared by the AVX2 and AVX-VNNI row sets. Included only by
// *_avx2.cc and *_avxvnni.cc files; internal linkage, as lanes_avx2.h.
#ifndef LUMOCONV2_CONVERT_FRAME_CONVERT_RGB_TO_YUV_AVX2_H
#define LUMOCONV2_CONVERT_FRAME_CONVERT_RGB_TO_YUV_AVX2_H

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "convert/lanes_avx2.h"

namespace lumoconv2::frame {
namespace {

struct RgbToYuvAvx2 : Avx2Lanes {
  static constexpr std::ptrdiff_t kChunk = 32;
  // 8 3-byte pixels: a 32-byte load (8 bytes past them, hence 3 pixels of
  // slack), its dwords spread 3 to each lane, and an in-lane byte shuffle.
  static constexpr std::ptrdiff_t kSlack3 = 3;
  static Reg LoadPixels3(const uint8_t* p) {
    const Reg spread = _mm256_permutevar8x32_epi32(Load(p), _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0));
    const Reg groups = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5, -1,
                                        6, 7, 8, -1, 9, 10, 11, -1);
    return _mm256_shuffle_epi8(spread, groups);
  }
  // The in-lane packs leave 4-pixel groups in the order 0 2 4 6 | 1 3 5 7.
  static Reg PackLuma(Reg r0, Reg r1) { return _mm256_packs_epi32(r0, r1); }
  static void StoreLuma(uint8_t* y, Reg p0, Reg p1) {
    const Reg b = _mm256_packus_epi16(p0, p1);
    Store(y, _mm256_permutevar8x32_epi32(b, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
  }
  // A horizontal add's result (per lane: a0+a1, a2+a3, b0+b1, b2+b3) from
  // one-uop shuffles of the even and the odd elements and an add; the
  // horizontal add instruction itself takes several uops.
  static Reg PairSum(Reg a, Reg b) {
    const __m256 fa = _mm256_castsi256_ps(a), fb = _mm256_castsi256_ps(b);
    const Reg even = _mm256_castps_si256(_mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0)));
    const Reg odd = _mm256_castps_si256(_mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm256_add_epi32(even, odd);
  }
  // e0 holds samples [0 1 4 5 | 2 3 6 7], e1 the same 8 later: pairs of the
  // two lanes interleave into order.
  static void StoreChroma(uint8_t* c, Reg e0, Reg e1) {
    const Reg w = _mm256_packs_epi32(e0, e1);
    const Reg b = _mm256_packus_epi16(w, w);
    const __m128i out = _mm_unpacklo_epi16(_mm256_castsi256_si128(b), _mm256_extracti128_si256(b, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c), out);
  }
};

}  // namespace
}  // namespace lumoconv2::frame

#endif
