// AVX-512 window gather: one two-table permute per 8 entries. With two
// windows the tables are the two 8-pixel windows; with four, each table is two
// windows side by side, so that a selector byte (pixel | window << 3) is the
// entry's index into the windows laid end to end.
#include "common/cpu.h"
#include "warp/warp_gather.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

namespace lumoconv2 {

namespace {

inline __m256i Window(const uint32_t* start) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(start)); }

// Two windows as one 16-pixel table: a broadcast of the first, then of the
// second into the upper half (two loads, no lane left undefined).
inline __m512i WindowPair(const uint32_t* a, const uint32_t* b) {
  return _mm512_mask_broadcast_i64x4(_mm512_broadcast_i64x4(Window(a)), 0xf0, Window(b));
}

template <int kWindows>
struct Avx512Windows {
  static void Fetch(const uint32_t* p) { _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0); }
  static void Gather8(uint32_t* out, const uint32_t* w0, const uint8_t* k) {
    const __m128i selectors = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(WarpWindowSelectors(k, kWindows)));
    __m256i v;
    if constexpr (kWindows == 2) {
      v = _mm256_permutex2var_epi32(Window(w0), _mm256_cvtepu8_epi32(selectors), Window(w0 + WarpWindowDistance(k, 1)));
    } else {
      const __m512i low = WindowPair(w0, w0 + WarpWindowDistance(k, 1));
      const __m512i high = WindowPair(w0 + WarpWindowDistance(k, 2), w0 + WarpWindowDistance(k, 3));
      v = _mm512_castsi512_si256(_mm512_permutex2var_epi32(low, _mm512_cvtepu8_epi32(selectors), high));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
  }
};

}  // namespace

void WarpGatherWindows_avx512(uint32_t* frame, const uint32_t* copy, const uint8_t* blocks, int windows,
                              const uint32_t* map, std::size_t count, const uint8_t* ahead) {
  GatherWindowBlocks<Avx512Windows>(frame, copy, blocks, windows, map, count, ahead);
}

}  // namespace lumoconv2
#endif
