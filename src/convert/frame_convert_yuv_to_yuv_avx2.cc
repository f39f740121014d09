// Y'CbCr -> Y'CbCr rows, AVX2: the scalar code of frame_convert_yuv_to_yuv.h
// compiled for AVX2, which the compiler vectorises (exact integer arithmetic,
// so the bytes are the scalar model's).
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include "convert/frame_convert_yuv_to_yuv.h"

namespace lumoconv2::frame {

extern const YuvMapRows kYuvMapRowsAvx2 = LUMOCONV2_YUV_MAP_ROWS;

}  // namespace lumoconv2::frame

#endif
