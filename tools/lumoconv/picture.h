// A frame of the tool in one of the library's pixel formats, with its colour,
// planes stored one after another (Y, then U, then V: the Y4M order), and the
// conversions between such frames through LC2ConvertFrame.
#ifndef LUMOCONV_PICTURE_H
#define LUMOCONV_PICTURE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lumoconv2/frame_convert.h"

namespace lumoconv {

struct Picture {
  LC2PixelFormat format = LC2_FMT_BGRA;
  int width = 0, height = 0;
  LC2Colour colour{LC2_MATRIX_BT601, LC2_RANGE_LIMITED};  // of a YUV picture
  std::vector<uint8_t> bytes;

  // Sets format and size and sizes `bytes` for them.
  void Allocate(LC2PixelFormat f, int w, int h);
  // The planes over `bytes`, rows packed.
  LC2Frame Frame();
};

bool IsRgbFormat(LC2PixelFormat f);
// Bytes of a frame of format f with packed rows.
std::size_t PictureBytes(LC2PixelFormat f, int width, int height);

// The matrix ffmpeg assumes for untagged video: BT.709 above 576 lines, else BT.601.
LC2Matrix DefaultMatrix(int height);
// "bt601", "bt709", "bt2020".
bool ParseMatrix(const std::string& text, LC2Matrix* matrix);

// in -> out (already allocated, same size), colours taken from both.
bool ConvertPicture(const Picture& in, Picture& out, std::string* error);

}  // namespace lumoconv

#endif
