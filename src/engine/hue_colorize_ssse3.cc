// SSSE3 hue colourise (MMX/SSE2 variant and plain): the shared vector body on
// 128-bit registers with byte shuffles (the masks and HueSat words split by
// pshufb, the channels picked by sector look-ups), 8 pixels per step.
#include "common/cpu.h"
#include "engine/hue_colorize.h"

#if LUMOCONV2_ARCH_X86
#include <tmmintrin.h>

namespace lumoconv2 {

#define LC_REG __m128i
#define LC_V(op) _mm_##op
#define LC_SI(op) _mm_##op##_si128
#define LC_STEP 8
#define LC_SHUFFLES 1
#define LC_HALVES(x) (x)
#define LC_ENTRY(name) name##_ssse3
#include "engine/hue_colorize_body.h"

}  // namespace lumoconv2
#endif
