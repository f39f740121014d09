// AVX2 hue colourise (MMX/SSE2 variant): the shared vector body on 256-bit
// registers, 16 pixels per step.
#include "common/cpu.h"
#include "engine/hue_colorize.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

namespace lumoconv2 {

#define LC_REG __m256i
#define LC_V(op) _mm256_##op
#define LC_SI(op) _mm256_##op##_si256
#define LC_STEP 16
#define LC_SHUFFLES 1
#define LC_HALVES(x) _mm256_broadcastsi128_si256(x)
#include "engine/hue_colorize_body.h"
#undef LC_REG
#undef LC_V
#undef LC_SI
#undef LC_STEP
#undef LC_SHUFFLES
#undef LC_HALVES

void HueColorizeOpaqueRun_avx2(uint8_t* frame, const uint8_t* hueSat, const uint8_t* overlay, const uint8_t* screen,
                               std::size_t count) {
  const std::size_t done = HueColorizeSteps<false>(frame, hueSat, overlay, screen, count);
  HueColorizeOpaqueRun_c(frame + done * 4, hueSat + done * 4, overlay + done * 4, screen + done * 4, count - done);
}

void HueColorizePlainRun_avx2(uint8_t* frame, const uint8_t* hueSat, const uint8_t* overlay, const uint8_t* screen,
                              std::size_t count) {
  const std::size_t done = HueColorizeSteps<true>(frame, hueSat, overlay, screen, count);
  HueColorizePlainRun_c(frame + done * 4, hueSat + done * 4, overlay + done * 4, screen + done * 4, count - done);
}

}  // namespace lumoconv2
#endif
