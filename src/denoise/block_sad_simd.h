// SSE2 SAD of an 8x8 block held in registers against displaced references,
// shared by the SSE2 and AVX2 searches (compiled into each under its own ISA
// namespace).
#ifndef LUMOCONV2_DENOISE_BLOCK_SAD_SIMD_H
#define LUMOCONV2_DENOISE_BLOCK_SAD_SIMD_H

#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include <cstdint>

#include "common/isa_namespace.h"
#include "denoise/block_blend_simd.h"

namespace lumoconv2 {
LUMOCONV2_ISA_BEGIN
namespace block_sad {

inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

inline int HorizontalSad(__m128i s) { return _mm_cvtsi128_si32(s) + _mm_cvtsi128_si32(_mm_srli_si128(s, 8)); }

// The block as four registers of two 8-byte rows: rows[k] holds rows 2k, 2k + 1.
struct HeldBlockSad {
  HeldBlockSad(const uint8_t* cur, int curStride, const uint8_t* ref, int refStride)
      : ref(ref), refStride(refStride) {
    for (int k = 0; k < 4; ++k) rows[k] = block_blend::LoadRows2(cur + 2 * k * curStride, curStride);
  }
  int operator()(int dx, int dy) const {
    const uint8_t* p = ref + dy * refStride + dx;
    __m128i s = _mm_sad_epu8(rows[0], block_blend::LoadRows2(p, refStride));
    s = _mm_add_epi64(s, _mm_sad_epu8(rows[1], block_blend::LoadRows2(p + 2 * refStride, refStride)));
    s = _mm_add_epi64(s, _mm_sad_epu8(rows[2], block_blend::LoadRows2(p + 4 * refStride, refStride)));
    s = _mm_add_epi64(s, _mm_sad_epu8(rows[3], block_blend::LoadRows2(p + 6 * refStride, refStride)));
    return HorizontalSad(s);
  }
  __m128i rows[4];
  const uint8_t* ref;
  int refStride;
};

}  // namespace block_sad
LUMOCONV2_ISA_END
}  // namespace lumoconv2

#endif
#endif
