// SSE2 gather of the warps: 8 pixels per step, loaded one by one and written
// as two 16-byte stores (fewer stores for the loads to be ordered against);
// the tail uses the scalar loop.
#include "common/cpu.h"
#include "warp/warp_gather.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

namespace lumoconv2 {

namespace {
inline __m128i Load4(const uint32_t* copy, const uint32_t* map) {
  const __m128i a = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(copy[map[0]])),
                                       _mm_cvtsi32_si128(static_cast<int>(copy[map[1]])));
  const __m128i b = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(copy[map[2]])),
                                       _mm_cvtsi32_si128(static_cast<int>(copy[map[3]])));
  return _mm_unpacklo_epi64(a, b);
}
}  // namespace

void WarpGather_sse2(uint32_t* frame, const uint32_t* copy, const uint32_t* map, std::size_t count) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i lo = Load4(copy, map + i);
    const __m128i hi = Load4(copy, map + i + 4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(frame + i), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(frame + i + 4), hi);
  }
  WarpGather_c(frame + i, copy, map + i, count - i);
}

}  // namespace lumoconv2
#endif
