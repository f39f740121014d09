// SSE2 gather of the warps: 8 pixels per step, the table read two entries per
// 64-bit load, the pixels loaded one by one and written as two 16-byte stores
// (fewer loads and stores for the gather to wait on); the tail uses the
// scalar loop.
#include "common/cpu.h"
#include "warp/warp_gather.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include <cstring>

namespace lumoconv2 {

namespace {
inline uint64_t TwoEntries(const uint32_t* map) {
  uint64_t v;
  std::memcpy(&v, map, 8);
  return v;
}

inline __m128i Pixel(const uint32_t* copy, uint64_t index) {
  return _mm_cvtsi32_si128(static_cast<int>(copy[index]));
}

// Entry order in memory is the pixel order on little-endian x86.
inline __m128i Load4(const uint32_t* copy, const uint32_t* map) {
  const uint64_t m01 = TwoEntries(map), m23 = TwoEntries(map + 2);
  const __m128i a = _mm_unpacklo_epi32(Pixel(copy, m01 & 0xffffffffu), Pixel(copy, m01 >> 32));
  const __m128i b = _mm_unpacklo_epi32(Pixel(copy, m23 & 0xffffffffu), Pixel(copy, m23 >> 32));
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
