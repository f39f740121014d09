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
#define LC_ENTRY(name) name##_avx2
#include "engine/hue_colorize_body.h"

}  // namespace lumoconv2
#endif
