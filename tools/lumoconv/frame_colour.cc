/*
 * Describes packed 4:2:0 frames and BGRA images as LC2Frame values that point into the caller's
 * buffers, then hands them to LC2ConvertFrame. Both directions go through Convert, which turns a
 * failure code into a message. Frame buffers must already hold the full size, while the image is
 * resized when needed.
 */
#include "frame_colour.h"

#include "lumoconv2/frame_convert.h"
#include "picture.h"

namespace lumoconv {

namespace {

LC2Frame I420Frame(const uint8_t* frame, int width, int height) {
  // Chroma sizes round up: a 5 x 3 frame has 3 x 2 chroma planes, so Cb starts at byte 15 and Cr
  // at byte 21.
  const int cw = (width + 1) / 2, ch = (height + 1) / 2;
  // One descriptor type serves source and destination, so const is cast away; read-only buffers
  // are passed only as the source.
  uint8_t* y = const_cast<uint8_t*>(frame);
  uint8_t* u = y + static_cast<std::size_t>(width) * height;
  uint8_t* v = u + static_cast<std::size_t>(cw) * ch;
  return LC2Frame{LC2_FMT_I420, width, height, {y, u, v}, {width, cw, cw}};
}

LC2Frame BgraFrame(const Image& image) {
  return LC2Frame{LC2_FMT_BGRA, image.width, image.height, {const_cast<uint8_t*>(image.bgra.data()), nullptr, nullptr},
                  {static_cast<ptrdiff_t>(image.width) * 4, 0, 0}};
}

bool Convert(const LC2Frame& src, const LC2Frame& dst, const LC2Colour& colour, std::string* error) {
  const int result = LC2ConvertFrame(&src, &colour, &dst, &colour);
  if (result == LC2_OK) return true;
  *error = std::string("colour conversion failed (") + LC2ErrorString(result) + ")";
  return false;
}

}  // namespace

LC2Colour StreamColour(const Y4mInfo& info) {
  return {DefaultMatrix(info.height), info.fullRange ? LC2_RANGE_FULL : LC2_RANGE_LIMITED};
}

bool AccurateFrameToImage(const uint8_t* frame, int width, int height, const LC2Colour& colour, Image* image,
                          std::string* error) {
  if (image->width != width || image->height != height) *image = Image(width, height);
  // A reused image may still carry the flag.
  image->hasAlpha = false;
  return Convert(I420Frame(frame, width, height), BgraFrame(*image), colour, error);
}

bool AccurateImageToFrame(const Image& image, const LC2Colour& colour, uint8_t* frame, std::string* error) {
  return Convert(BgraFrame(image), I420Frame(frame, image.width, image.height), colour, error);
}

}  // namespace lumoconv
