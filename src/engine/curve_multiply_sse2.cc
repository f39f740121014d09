// SSE2 curve-only run: 4 pixels per step, loaded and stored as one vector,
// alpha kept by a mask; two scalar look-ups per pixel (SSE2 has no gather).
#include "common/cpu.h"
#include "engine/curve_multiply.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

namespace lumoconv2 {

namespace {
inline uint64_t Low64(__m128i v) {
#if defined(__x86_64__) || defined(_M_X64)
  return static_cast<uint64_t>(_mm_cvtsi128_si64(v));
#else
  // Builds the value from two 32-bit moves. Each half goes through uint32_t before widening; a
  // signed half with its top bit set would otherwise spread ones over the upper 32 bits.
  return static_cast<uint32_t>(_mm_cvtsi128_si32(v)) |
         static_cast<uint64_t>(static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 4)))) << 32;
#endif
}
}  // namespace

void CurveOnlyRun_sse2(uint8_t* pixels, std::size_t count) {
  const ChannelWords& w = CurveMultiplyWords();
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xff000000u));
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i* at = reinterpret_cast<__m128i*>(pixels + i * 4);
    const __m128i px = _mm_loadu_si128(at);
    const uint64_t lo = Low64(px);
    // Copies the upper half of the vector down, so hi holds pixels 2 and 3.
    const uint64_t hi = Low64(_mm_unpackhi_epi64(px, px));
    const uint32_t p0 = MapColour(w, static_cast<uint32_t>(lo));
    const uint32_t p1 = MapColour(w, static_cast<uint32_t>(lo >> 32));
    const uint32_t p2 = MapColour(w, static_cast<uint32_t>(hi));
    const uint32_t p3 = MapColour(w, static_cast<uint32_t>(hi >> 32));
    // _mm_set_epi32 takes the highest lane first, hence p3 to p0 to keep the pixels in memory
    // order.
    const __m128i rgb = _mm_set_epi32(static_cast<int>(p3), static_cast<int>(p2), static_cast<int>(p1),
                                      static_cast<int>(p0));
    // The OR returns the frame's own alpha only if the mapped colours have a zero top byte.
    _mm_storeu_si128(at, _mm_or_si128(rgb, _mm_and_si128(px, alphaMask)));
  }
  for (; i < count; ++i) CurveOnlyPixel(pixels + i * 4);
}

}  // namespace lumoconv2
#endif
