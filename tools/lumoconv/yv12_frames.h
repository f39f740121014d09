// Conversions between the tool's RGB32 images, raw packed 4:2:2 frames and
// contiguous YV12 frames (Y, then Cb, then Cr, rows packed: the Y4M layout),
// through the library's converters. The converters process rows rounded up to
// 16 pixels, so they run on padded copies (last column repeated) and only the
// visible part is kept.
#ifndef LUMOCONV_YV12_FRAMES_H
#define LUMOCONV_YV12_FRAMES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image.h"

namespace lumoconv {

enum class Packed422 { kYuy2, kUyvy };

// How YV12 becomes RGB: six-bit fixed point (YV12ToRGB32) or the thirteen-bit
// table method (YV12ToARGB).
enum class RgbMethod { kFixedPoint, kTable };

class Yv12FrameConverter {
 public:
  // Even width and height, 2..16384.
  Yv12FrameConverter(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  std::size_t FrameBytes() const { return lumaBytes_ + 2 * chromaBytes_; }
  std::size_t Packed422Bytes() const { return lumaBytes_ * 2; }

  // Image of this size -> frame: RGB32ToYV12 when useRgb32 (alpha ignored), else RGB24ToYV12.
  void FromImage(const Image& image, bool useRgb32, uint8_t* frame);
  // Frame -> opaque image of this size.
  void ToImage(const uint8_t* frame, RgbMethod method, Image* image);
  // Rows of width * 2 bytes <-> frame.
  void FromPacked422(const uint8_t* packed, Packed422 format, uint8_t* frame);
  void ToPacked422(const uint8_t* frame, Packed422 format, uint8_t* packed);

 private:
  void LoadPlanes(const uint8_t* frame);
  void StorePlanes(uint8_t* frame) const;

  int width_, height_, padded_;  // padded_: width rounded up to 16
  std::size_t lumaBytes_, chromaBytes_;
  std::vector<uint8_t> y_, u_, v_, packed_;  // padded planes and packed rows (4 bytes per pixel)
};

}  // namespace lumoconv

#endif
