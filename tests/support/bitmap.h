// The RGB32 record of a pixel buffer, as masks and overlays are handed over.
#ifndef LUMOCONV2_TESTS_SUPPORT_BITMAP_H
#define LUMOCONV2_TESTS_SUPPORT_BITMAP_H

#include "lumoconv2/types.h"

namespace lumoconv2::test {

// width x height pixels of 4 bytes at `pixels`, rows packed.
inline tagBITMAP Rgb32Bitmap(void* pixels, int width, int height) {
  tagBITMAP r{};
  r.bmWidth = width;
  r.bmHeight = height;
  r.bmWidthBytes = width * 4;
  r.bmPlanes = 1;
  r.bmBitsPixel = 32;
  r.bmBits = pixels;
  return r;
}

}  // namespace lumoconv2::test

#endif
