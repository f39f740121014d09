// SSE2 tone ramp: the two mixes of 4 pixels per step in 16-bit lanes, then
// one scalar look-up of the output word per pixel (SSE2 has no gather).
#include "common/cpu.h"
#include "engine/tone_ramp.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include <cstring>

namespace lumoconv2 {

namespace {

// Blue (even words) and red (odd words) of 4 pixels: the B/R bytes as 16-bit lanes.
inline __m128i BlueRed(__m128i px) { return _mm_and_si128(px, _mm_set1_epi32(0x00FF00FF)); }

}  // namespace

void ToneRampRun_sse2(uint8_t* frame, const uint8_t* mask, std::size_t count, bool opaque) {
  const uint32_t* pairs = ToneRampPairWords();
  const __m128i w80 = _mm_set1_epi16(80), w48 = _mm_set1_epi16(48);
  const uint32_t keep = opaque ? 0u : 0xFF000000u;
  const uint32_t set = opaque ? 0xFF000000u : 0u;
  alignas(16) uint16_t mix[8];
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    uint8_t* p = frame + i * 4;
    const __m128i px = BlueRed(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    const __m128i mk = BlueRed(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i * 4)));
    // (80 * ((m * c) >> 8) + 48 * c) >> 7; every term stays below 2^15.
    const __m128i scaled = _mm_srli_epi16(_mm_mullo_epi16(px, mk), 8);
    const __m128i x = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(scaled, w80), _mm_mullo_epi16(px, w48)), 7);
    _mm_store_si128(reinterpret_cast<__m128i*>(mix), x);
    uint32_t* out = reinterpret_cast<uint32_t*>(p);
    for (int k = 0; k < 4; ++k) {
      uint32_t word;
      std::memcpy(&word, p + k * 4, 4);
      word = pairs[mix[2 * k] + 256 * mix[2 * k + 1]] | (word & keep) | set;
      std::memcpy(out + k, &word, 4);
    }
  }
  ToneRampRun_c(frame + i * 4, mask + i * 4, count - i, opaque);
}

}  // namespace lumoconv2
#endif
