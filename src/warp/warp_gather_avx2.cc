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
struct Avx2Windows {
  static void Fetch(const uint32_t* p) { _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0); }
  static void Gather8(uint32_t* out, const uint32_t* w0, const uint8_t* k) {
    const __m256i sel = _mm256_cvtepu8_epi32(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(WarpWindowSelectors(k, kWindows))));
    const __m256 bit3 = _mm256_castsi256_ps(_mm256_slli_epi32(sel, 28));  // to the sign
    __m256 v = _mm256_blendv_ps(Window(w0, sel), Window(w0 + WarpWindowDistance(k, 1), sel), bit3);
    if constexpr (kWindows == 4) {
      const __m256 high =
          _mm256_blendv_ps(Window(w0 + WarpWindowDistance(k, 2), sel), Window(w0 + WarpWindowDistance(k, 3), sel), bit3);
      v = _mm256_blendv_ps(v, high, _mm256_castsi256_ps(_mm256_slli_epi32(sel, 27)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_castps_si256(v));
  }
};

}  // namespace

void WarpGatherWindows_avx2(uint32_t* frame, const uint32_t* copy, const uint8_t* blocks, int windows,
                            const uint32_t* map, std::size_t count, const uint8_t* ahead) {
  GatherWindowBlocks<Avx2Windows>(frame, copy, blocks, windows, map, count, ahead);
}

}  // namespace lumoconv2
#endif
