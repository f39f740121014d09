// Sizes of frames passed as signed width and height.
#ifndef LUMOCONV2_COMMON_FRAME_SIZE_H
#define LUMOCONV2_COMMON_FRAME_SIZE_H

#include <cstddef>

#include "common/isa_namespace.h"

namespace lumoconv2 {

LUMOCONV2_ISA_BEGIN
// Pixel count of a width x height frame; 0 when either is not positive.
inline std::size_t PixelCount(int width, int height) {
  return (width > 0 && height > 0) ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
}
LUMOCONV2_ISA_END

}  // namespace lumoconv2

#endif
