// Y'CbCr -> Y'CbCr rows, AVX-512: the scalar code of frame_convert_yuv_to_yuv.h
// compiled for AVX-512, which the compiler vectorises on 512-bit registers
// (exact integer arithmetic, so the bytes are the scalar model's).
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include "convert/frame_convert_yuv_to_yuv.h"

namespace lumoconv2::frame {

extern const YuvMapRows kYuvMapRowsAvx512 = LUMOCONV2_YUV_MAP_ROWS;

}  // namespace lumoconv2::frame

#endif
