// U, V pairs <-> planes, AVX2: the loops of frame_convert_planes.h compiled
// for AVX2, which the compiler vectorises.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include "convert/frame_convert_planes.h"

namespace lumoconv2::frame {

extern const ChromaPairRows kChromaPairRowsAvx2 = {InterleaveRange, DeinterleaveRange};

}  // namespace lumoconv2::frame

#endif
