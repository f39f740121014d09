// AVX2 gather of the warps: 8 pixels per step through vpgatherdd; the tail
// uses the scalar loop.
#include "common/cpu.h"
#include "warp/warp_gather.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

namespace lumoconv2 {

void WarpGather_avx2(uint32_t* frame, const uint32_t* copy, const uint32_t* map, std::size_t count) {
  // Gather indexes are signed 32-bit: larger tables take the scalar path.
  if (count > 0x7fffffffu) return WarpGather_c(frame, copy, map, count);
  const int* base = reinterpret_cast<const int*>(copy);
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i idx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(map + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(frame + i), _mm256_i32gather_epi32(base, idx, 4));
  }
  WarpGather_c(frame + i, copy, map + i, count - i);
}

}  // namespace lumoconv2
#endif
