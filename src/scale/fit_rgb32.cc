/*
 * Resizes RGB32 images through a caller's CNewScale in two steps: PrepareFitRgb32 sets the
 * geometry, then each FitRgb32 call scales one image and widens the packed result inside dst. The
 * scaler keeps the prepared sizes between calls, so FitRgb32 fails until a preparation has
 * succeeded.
 */
#include "scale/fit_rgb32.h"

#include <cstdint>
#include <cstring>

namespace lumoconv2 {

bool PrepareFitRgb32(CNewScale& scaler, int srcWidth, int srcHeight, int dstWidth, int dstHeight) {
  // Released before the size test, so a refused geometry leaves no earlier preparation usable.
  scaler.UnInit();
  if (srcWidth < 4 || srcHeight < 4 || dstWidth < 4 || dstHeight < 4) return false;
  return scaler.Init(static_cast<unsigned>(srcWidth), static_cast<unsigned>(srcHeight),
                     static_cast<unsigned>(dstWidth), static_cast<unsigned>(dstHeight), 4);
}

void ExtendRgb32ToFrame(unsigned char* image, int width, int height) {
  const int w4 = width & ~3, h4 = height & ~3;
  if (w4 <= 0 || h4 <= 0 || (w4 == width && h4 == height)) return;
  const std::size_t packedRow = static_cast<std::size_t>(w4) * 4;
  // For 6 x 5 the rows grow from 16 to 24 bytes, so row 3 moves from byte 48 to byte 72.
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  // Bottom-up: row y moves to y * row >= y * packedRow, past every source row
  // still to be moved, so no source is overwritten before it is read.
  for (int y = h4 - 1; y >= 0; --y) {
    unsigned char* dst = image + static_cast<std::size_t>(y) * row;
    std::memmove(dst, image + static_cast<std::size_t>(y) * packedRow, packedRow);
    uint32_t last;
    std::memcpy(&last, dst + packedRow - 4, 4);
    for (int x = w4; x < width; ++x) std::memcpy(dst + static_cast<std::size_t>(x) * 4, &last, 4);
  }
  // This row is already widened, so copying it fills the corner as well.
  const unsigned char* lastRow = image + static_cast<std::size_t>(h4 - 1) * row;
  for (int y = h4; y < height; ++y) std::memcpy(image + static_cast<std::size_t>(y) * row, lastRow, row);
}

bool FitRgb32(CNewScale& scaler, const unsigned char* src, int srcWidth, unsigned char* dst, int dstWidth,
              int dstHeight) {
  if (!src || !dst || dstWidth < 4 || dstHeight < 4 || srcWidth < 4) return false;
  if (!scaler.Scale(src, static_cast<unsigned>(srcWidth) * 4u, dst)) return false;
  ExtendRgb32ToFrame(dst, dstWidth, dstHeight);
  return true;
}

}  // namespace lumoconv2
