// AVX2 gather of tables with one source row per row: per 8 columns two
// unaligned 8-pixel window loads, one lane permute each and a blend by bit 3
// of the selectors. Blocks the encoder could not describe, and the tail, use
// the scalar loop.
#include "common/cpu.h"
#include "warp/warp_gather.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

namespace lumoconv2 {

void WarpGatherPairs_avx2(uint32_t* frame, const uint32_t* copy, const uint32_t* blocks, const uint32_t* map,
                          std::size_t count) {
  const std::size_t whole = count / 8;
  for (std::size_t b = 0; b < whole; ++b) {
    const uint32_t* k = blocks + kWarpPairWords * b;
    uint32_t* out = frame + 8 * b;
    if (k[0] == kWarpPairByTable) {
      WarpGather_c(out, copy, map + 8 * b, 8);
      continue;
    }
    const __m256i sel = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(k + 2)));
    const __m256i first =
        _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(copy + k[0])), sel);
    const __m256i second =
        _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(copy + k[1])), sel);
    const __m256 pick = _mm256_castsi256_ps(_mm256_slli_epi32(sel, 28));  // bit 3 to the sign
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(first),
                                                             _mm256_castsi256_ps(second), pick)));
  }
  WarpGather_c(frame + 8 * whole, copy, map + 8 * whole, count - 8 * whole);
}

}  // namespace lumoconv2
#endif
