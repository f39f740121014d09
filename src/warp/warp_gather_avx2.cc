// AVX2 window gather: per 8 entries one unaligned 8-pixel load and one lane
// permute per window, then blends by bit 3 (and bit 4) of the selectors.
// Blocks the encoder could not describe, and the tail, use the scalar loop.
#include "common/cpu.h"
#include "warp/warp_gather.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

namespace lumoconv2 {

namespace {

inline __m256 Window(const uint32_t* start, __m256i sel) {
  return _mm256_castsi256_ps(
      _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(start)), sel));
}

template <int kWindows>
void GatherWindows(uint32_t* frame, const uint32_t* copy, const uint8_t* blocks, const uint32_t* map,
                   std::size_t count, const uint8_t* ahead) {
  constexpr std::size_t kBytes = WarpWindowBytes(kWindows);
  const std::size_t whole = count / 8;
  for (std::size_t b = 0; b < whole; ++b) {
    const uint8_t* k = blocks + kBytes * b;
    uint32_t* out = frame + 8 * b;
    uint32_t fetchFirst, fetchLast;
    if (ahead && WindowsToFetch(ahead + kBytes * b, kWindows, &fetchFirst, &fetchLast)) {
      _mm_prefetch(reinterpret_cast<const char*>(copy + fetchFirst), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(copy + fetchLast), _MM_HINT_T0);
    }
    const uint32_t first = WarpWindowStart(k, 0);
    if (first == kWarpWindowByTable) {
      WarpGather_c(out, copy, map + 8 * b, 8);
      continue;
    }
    const uint32_t* w0 = copy + first;
    const __m256i sel = _mm256_cvtepu8_epi32(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(WarpWindowSelectors(k, kWindows))));
    const __m256 bit3 = _mm256_castsi256_ps(_mm256_slli_epi32(sel, 28));  // to the sign
    __m256 v = _mm256_blendv_ps(Window(w0, sel), Window(copy + WarpWindowStart(k, 1), sel), bit3);
    if constexpr (kWindows == 4) {
      const __m256 high =
          _mm256_blendv_ps(Window(copy + WarpWindowStart(k, 2), sel), Window(copy + WarpWindowStart(k, 3), sel), bit3);
      v = _mm256_blendv_ps(v, high, _mm256_castsi256_ps(_mm256_slli_epi32(sel, 27)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_castps_si256(v));
  }
  WarpGather_c(frame + 8 * whole, copy, map + 8 * whole, count - 8 * whole);
}

}  // namespace

void WarpGatherWindows_avx2(uint32_t* frame, const uint32_t* copy, const uint8_t* blocks, int windows,
                            const uint32_t* map, std::size_t count, const uint8_t* ahead) {
  if (windows == 4)
    GatherWindows<4>(frame, copy, blocks, map, count, ahead);
  else
    GatherWindows<2>(frame, copy, blocks, map, count, ahead);
}

}  // namespace lumoconv2
#endif
