// SSE2 luma-segment curves by integer arithmetic (see layered_filters_linear.h):
// the shared body on 128-bit registers, 4 pixels per step, the luma index by
// 16-bit multiply-adds and the pivots placed by word unpacks.
#include "common/cpu.h"
#include "engine/layered_filters_linear.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include <type_traits>

namespace lumoconv2 {

#define LC_REG __m128i
#define LC_V(op) _mm_##op
#define LC_SI(op) _mm_##op##_si128
#define LC_SET64(x) _mm_set1_epi64x(x)
#define LC_HALVES(x) (x)
#define LC_KEEP(y, f, mask) _mm_or_si128(_mm_andnot_si128(mask, y), _mm_and_si128(f, mask))
#define LC_NO_BYTE_SHUFFLES
#define LC_STEP 4
#define LC_ENTRY(name) name##_sse2
#include "engine/layered_filters_linear_body.h"

}  // namespace lumoconv2

#endif
