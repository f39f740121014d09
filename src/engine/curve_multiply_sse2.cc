// SSE2 curve-only run: 4 pixels per step. The vector unit splits each pixel
// into its three channel indexes and merges the looked-up words with alpha;
// the look-ups themselves are scalar (SSE2 has no gather).
#include "common/cpu.h"
#include "engine/curve_multiply.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

namespace lumoconv2 {

void CurveOnlyRun_sse2(uint8_t* pixels, std::size_t count) {
  const CurveWords& w = CurveMultiplyWords();
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xff000000u));
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i* at = reinterpret_cast<__m128i*>(pixels + i * 4);
    const __m128i px = _mm_loadu_si128(at);
    const uint64_t lo = static_cast<uint64_t>(_mm_cvtsi128_si64(px));
    const uint64_t hi = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(px, px)));
    const uint32_t p0 = w.blue[lo & 255] | w.green[(lo >> 8) & 255] | w.red[(lo >> 16) & 255];
    const uint32_t p1 = w.blue[(lo >> 32) & 255] | w.green[(lo >> 40) & 255] | w.red[(lo >> 48) & 255];
    const uint32_t p2 = w.blue[hi & 255] | w.green[(hi >> 8) & 255] | w.red[(hi >> 16) & 255];
    const uint32_t p3 = w.blue[(hi >> 32) & 255] | w.green[(hi >> 40) & 255] | w.red[(hi >> 48) & 255];
    const __m128i rgb = _mm_set_epi32(static_cast<int>(p3), static_cast<int>(p2), static_cast<int>(p1),
                                      static_cast<int>(p0));
    _mm_storeu_si128(at, _mm_or_si128(rgb, _mm_and_si128(px, alphaMask)));
  }
  for (; i < count; ++i) CurveOnlyPixel(pixels + i * 4);
}

}  // namespace lumoconv2
#endif
