// 4-byte RGB -> Y'CbCr rows, AVX2: 32 pixels per step (bodies in
// frame_convert_rgb_to_yuv_simd.h).
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include "convert/frame_convert_rgb_to_yuv_avx2.h"
#include "convert/frame_convert_rgb_to_yuv_simd.h"

namespace lumoconv2::frame {

extern const RgbToYuvRows kRgbToYuvRowsAvx2 = LUMOCONV2_RGB_TO_YUV_ROWS_AND_3(RgbToYuvAvx2);

}  // namespace lumoconv2::frame

#endif
