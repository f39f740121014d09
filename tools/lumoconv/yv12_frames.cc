/*
 * Converts frames by way of padded scratch buffers. Conversions towards YV12 pad the input rows,
 * call the library converter and crop the resulting planes into the caller's frame; the other
 * direction pads the planes, converts, and keeps the visible part of each packed row. The buffers
 * are members overwritten by every conversion, so no result carries over between calls, but one
 * object cannot serve two threads at once.
 */
#include "yv12_frames.h"

#include <algorithm>
#include <cstring>

#include "lumoconv2/convert.h"

namespace lumoconv {

namespace {

// Copies rows of `bytes` bytes into rows of `paddedBytes`, repeating the last
// `unit` bytes of each row into the padding.
void PadRows(const uint8_t* src, std::size_t bytes, uint8_t* dst, std::size_t paddedBytes, int rows,
             std::size_t unit) {
  for (int r = 0; r < rows; ++r) {
    const uint8_t* s = src + r * bytes;
    uint8_t* d = dst + r * paddedBytes;
    std::memcpy(d, s, bytes);
    // The padding has to be a whole number of units, or the last copy would run past the row. For
    // width 18 padded to 32, a luma row gets 14 copies of byte 17 and a packed 4:2:2 row gets 7
    // copies of its last 4 bytes.
    for (std::size_t x = bytes; x < paddedBytes; x += unit) std::memcpy(d + x, s + bytes - unit, unit);
  }
}

void CropRows(const uint8_t* src, std::size_t paddedBytes, uint8_t* dst, std::size_t bytes, int rows) {
  for (int r = 0; r < rows; ++r) std::memcpy(dst + r * bytes, src + r * paddedBytes, bytes);
}

}  // namespace

// Rounds 18 up to 32 and leaves 16 alone. packed_ is sized for 4 bytes per pixel, so 24-bit and
// 4:2:2 rows fit too. v_ takes its size from u_, so u_ must stay declared before it.
Yv12FrameConverter::Yv12FrameConverter(int width, int height)
    : width_(width), height_(height), padded_((width + 15) & ~15),
      lumaBytes_(static_cast<std::size_t>(width) * height),
      chromaBytes_(static_cast<std::size_t>(width / 2) * (height / 2)),
      y_(static_cast<std::size_t>(padded_) * height), u_(static_cast<std::size_t>(padded_ / 2) * (height / 2)),
      v_(u_.size()), packed_(static_cast<std::size_t>(padded_) * 4 * height) {}

// For 18x4 the planes start at 0, 72 and 90: 72 luma bytes, then 9 * 2 = 18 for each chroma plane.
void Yv12FrameConverter::LoadPlanes(const uint8_t* frame) {
  const int cw = width_ / 2, ch = height_ / 2;
  PadRows(frame, width_, y_.data(), padded_, height_, 1);
  PadRows(frame + lumaBytes_, cw, u_.data(), padded_ / 2, ch, 1);
  PadRows(frame + lumaBytes_ + chromaBytes_, cw, v_.data(), padded_ / 2, ch, 1);
}

void Yv12FrameConverter::StorePlanes(uint8_t* frame) const {
  const int cw = width_ / 2, ch = height_ / 2;
  CropRows(y_.data(), padded_, frame, width_, height_);
  CropRows(u_.data(), padded_ / 2, frame + lumaBytes_, cw, ch);
  CropRows(v_.data(), padded_ / 2, frame + lumaBytes_ + chromaBytes_, cw, ch);
}

void Yv12FrameConverter::FromImage(const Image& image, bool useRgb32, uint8_t* frame) {
  const int bpp = useRgb32 ? 4 : 3;
  if (useRgb32) {
    PadRows(image.bgra.data(), std::size_t(width_) * 4, packed_.data(), std::size_t(padded_) * 4, height_, 4);
  } else {
    const std::vector<uint8_t> bgr = ToBgr24(image);
    PadRows(bgr.data(), std::size_t(width_) * 3, packed_.data(), std::size_t(padded_) * 3, height_, 3);
  }
  (useRgb32 ? RGB32ToYV12 : RGB24ToYV12)(packed_.data(), padded_ * bpp, y_.data(), u_.data(), v_.data(),
                                         padded_, padded_ / 2, width_, height_, 0);
  StorePlanes(frame);
}

void Yv12FrameConverter::ToImage(const uint8_t* frame, RgbMethod method, Image* image) {
  LoadPlanes(frame);
  *image = Image(width_, height_);
  (method == RgbMethod::kTable ? YV12ToARGB : YV12ToRGB32)(packed_.data(), padded_ * 4, y_.data(), u_.data(),
                                                           v_.data(), padded_, padded_ / 2, width_, height_, 0);
  for (int r = 0; r < height_; ++r) {
    // Rows start a padded stride apart while the inner loop stops at the visible width, which
    // drops the repeated columns.
    const uint8_t* s = packed_.data() + static_cast<std::size_t>(r) * padded_ * 4;
    for (int x = 0; x < width_; ++x, s += 4) {
      uint8_t* d = image->Pixel(x, r);
      if (method == RgbMethod::kTable) {  // A, R, G, B
        d[0] = s[3];
        d[1] = s[2];
        d[2] = s[1];
      } else {  // B, G, R, 0
        std::memcpy(d, s, 3);
      }
      d[3] = 255;
    }
  }
}

void Yv12FrameConverter::FromPacked422(const uint8_t* packed, Packed422 format, uint8_t* frame) {
  // The unit is 4 bytes because two pixels share one Cb and one Cr; repeating 2 bytes would lose
  // half of that pair.
  PadRows(packed, std::size_t(width_) * 2, packed_.data(), std::size_t(padded_) * 2, height_, 4);
  (format == Packed422::kYuy2 ? YUY2ToYV12 : UYVYToYV12)(packed_.data(), padded_ * 2, y_.data(), u_.data(),
                                                         v_.data(), padded_, padded_ / 2, width_, height_, 0);
  StorePlanes(frame);
}

void Yv12FrameConverter::ToPacked422(const uint8_t* frame, Packed422 format, uint8_t* packed) {
  LoadPlanes(frame);
  (format == Packed422::kYuy2 ? YV12ToYUY2 : YV12ToUYVY)(packed_.data(), padded_ * 2, y_.data(), u_.data(),
                                                         v_.data(), padded_, padded_ / 2, width_, height_, 0);
  CropRows(packed_.data(), std::size_t(padded_) * 2, packed, std::size_t(width_) * 2, height_);
}

}  // namespace lumoconv
