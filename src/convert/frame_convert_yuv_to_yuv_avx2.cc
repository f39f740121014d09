// Y'CbCr -> Y'CbCr rows and chroma resampling, AVX2: the scalar code of
// frame_convert_yuv_to_yuv.h compiled for AVX2, which the compiler vectorises
// (exact integer arithmetic, so the bytes are the scalar model's).
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include "convert/frame_convert_yuv_to_yuv.h"

namespace lumoconv2::frame {

extern const YuvMapRows kYuvMapRowsAvx2 = LUMOCONV2_YUV_MAP_ROWS;

void ResampleChromaRow_avx2(uint8_t* out, std::ptrdiff_t outCount, const uint8_t* in0, const uint8_t* in1,
                            std::ptrdiff_t inCount, Horizontal h, bool mergeRows) {
  ResampleChromaRange(out, outCount, in0, in1, inCount, h, mergeRows);
}

}  // namespace lumoconv2::frame

#endif
