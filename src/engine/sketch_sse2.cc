// SSE2 passes of the sketch looks.
#include "common/cpu.h"
#include "engine/sketch.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

namespace lumoconv2 {

namespace {

// Grey levels of 4 pixels in 32-bit lanes: (29 B + 76 R) from the B/R words,
// 150 G from the G word.
inline __m128i Grey4(__m128i px) {
  const __m128i lowBytes = _mm_set1_epi32(0x00FF00FF);
  const __m128i weightsBR = _mm_set1_epi32((76 << 16) | 29);
  const __m128i weightG = _mm_set1_epi32(150);
  const __m128i br = _mm_madd_epi16(_mm_and_si128(px, lowBytes), weightsBR);
  const __m128i g = _mm_madd_epi16(_mm_and_si128(_mm_srli_epi32(px, 8), _mm_set1_epi32(255)), weightG);
  return _mm_srli_epi32(_mm_add_epi32(br, g), 8);
}

}  // namespace

// 16 pixels per step: plane = 255 - grey.
void SketchNegative_sse2(const uint8_t* frame, uint8_t* plane, std::size_t count) {
  const __m128i* in = reinterpret_cast<const __m128i*>(frame);
  const __m128i all = _mm_set1_epi8(static_cast<char>(-1));
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16, in += 4) {
    const __m128i g01 = _mm_packs_epi32(Grey4(_mm_loadu_si128(in)), Grey4(_mm_loadu_si128(in + 1)));
    const __m128i g23 = _mm_packs_epi32(Grey4(_mm_loadu_si128(in + 2)), Grey4(_mm_loadu_si128(in + 3)));
    const __m128i grey = _mm_packus_epi16(g01, g23);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(plane + i), _mm_sub_epi8(all, grey));
  }
  SketchNegative_c(frame + i * 4, plane + i, count - i);
}

void ColorSketchFinish_sse2(uint8_t* frame, const uint8_t* plane, const uint8_t* mask0, const uint8_t* mask1,
                            std::size_t count, bool opaque) {
  ColorSketchFinish_c(frame, plane, mask0, mask1, count, opaque);
}

void GraySketchFinish_sse2(uint8_t* frame, const uint8_t* plane, const uint8_t* mask0, const uint8_t* mask1,
                           std::size_t count, bool opaque) {
  GraySketchFinish_c(frame, plane, mask0, mask1, count, opaque);
}

}  // namespace lumoconv2
#endif
