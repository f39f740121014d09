// 4-byte RGB -> Y'CbCr rows, AVX-VNNI: the AVX2 rows with each pair-sum
// multiply and its accumulation fused into one 16-bit dot product (VPDPWSSD),
// which also takes the rounding constant as its starting sum.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include "convert/frame_convert_rgb_to_yuv_avx2.h"
#include "convert/frame_convert_rgb_to_yuv_simd.h"

namespace lumoconv2::frame {
namespace {

struct RgbToYuvAvxVnni : RgbToYuvAvx2 {
  static constexpr bool kDotAdd = true;
  // acc + the pair sums of a * w in each 32-bit element (sums are far from overflow).
  static Reg DotAdd(Reg acc, Reg a, Reg w) { return _mm256_dpwssd_avx_epi32(acc, a, w); }
};

}  // namespace

extern const RgbToYuvRows kRgbToYuvRowsAvxVnni = LUMOCONV2_RGB_TO_YUV_ROWS_AND_3(RgbToYuvAvxVnni);

}  // namespace lumoconv2::frame

#endif
