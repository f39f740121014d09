// SSE2 hue colourise: the overlay-and-screen stage (4 pixels per step, every
// byte in a 16-bit lane, byte 3 set to 255 at the end) and the fused variant
// body.
#include "common/cpu.h"
#include "engine/hue_colorize.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

namespace lumoconv2 {

#define LC_REG __m128i
#define LC_V(op) _mm_##op
#define LC_SI(op) _mm_##op##_si128
#define LC_STEP 8
#include "engine/hue_colorize_body.h"
#undef LC_REG
#undef LC_V
#undef LC_SI
#undef LC_STEP

void HueColorizeOpaqueRun_sse2(uint8_t* frame, const uint8_t* hueSat, const uint8_t* overlay, const uint8_t* screen,
                               std::size_t count) {
  const std::size_t done = HueColorizeSteps<false>(frame, hueSat, overlay, screen, count);
  HueColorizeOpaqueRun_c(frame + done * 4, hueSat + done * 4, overlay + done * 4, screen + done * 4, count - done);
}

void HueColorizePlainRun_sse2(uint8_t* frame, const uint8_t* hueSat, const uint8_t* overlay, const uint8_t* screen,
                              std::size_t count) {
  const std::size_t done = HueColorizeSteps<true>(frame, hueSat, overlay, screen, count);
  HueColorizePlainRun_c(frame + done * 4, hueSat + done * 4, overlay + done * 4, screen + done * 4, count - done);
}

void OverlayScreenRun_sse2(uint8_t* frame, const uint8_t* overlay, const uint8_t* screen, std::size_t count) {
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    uint8_t* p = frame + i * 4;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), Blend(Load(p), Load(overlay + i * 4), Load(screen + i * 4),
                                                          _mm_set1_epi32(static_cast<int>(0xFF000000u))));
  }
  OverlayScreenRun_c(frame + i * 4, overlay + i * 4, screen + i * 4, count - i);
}

}  // namespace lumoconv2
#endif
