/*
 * Works out how a packed frame of each pixel format lies in memory, and from that both the buffer
 * size and the plane pointers given to LC2ConvertFrame. Allocate and Frame share one table,
 * PlanesOf, so they agree as long as format, width and height are not changed without a new
 * Allocate. The frames point into bytes and own nothing, so resizing it leaves them dangling.
 */
#include "picture.h"

namespace lumoconv {

namespace {

struct PlaneSizes {
  std::size_t bytes[3];
  std::size_t rowBytes[3];
};

// Halved chroma sides round up so odd sizes keep their last column and row. For I420 at 5x3, cw is
// 3 and ch is 2: 15 + 6 + 6 = 27 bytes. Formats not listed count as four bytes a pixel.
PlaneSizes PlanesOf(LC2PixelFormat f, int width, int height) {
  const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  const std::size_t cw = (w + 1) / 2, ch = (h + 1) / 2;
  switch (f) {
    case LC2_FMT_I420:
    case LC2_FMT_YV12: return {{w * h, cw * ch, cw * ch}, {w, cw, cw}};
    case LC2_FMT_NV12:
    case LC2_FMT_NV21: return {{w * h, 2 * cw * ch, 0}, {w, 2 * cw, 0}};
    case LC2_FMT_I422: return {{w * h, cw * h, cw * h}, {w, cw, cw}};
    case LC2_FMT_I444: return {{w * h, w * h, w * h}, {w, w, w}};
    case LC2_FMT_YUY2:
    case LC2_FMT_UYVY: return {{4 * cw * h, 0, 0}, {4 * cw, 0, 0}};
    case LC2_FMT_GRAY8: return {{w * h, 0, 0}, {w, 0, 0}};
    case LC2_FMT_BGR24:
    case LC2_FMT_RGB24: return {{3 * w * h, 0, 0}, {3 * w, 0, 0}};
    case LC2_FMT_RGB565LE:
    case LC2_FMT_RGB555LE: return {{2 * w * h, 0, 0}, {2 * w, 0, 0}};
    default: return {{4 * w * h, 0, 0}, {4 * w, 0, 0}};
  }
}

}  // namespace

// Relies on the enum's order, with the RGB formats from LC2_FMT_BGR24 on.
bool IsRgbFormat(LC2PixelFormat f) { return f >= LC2_FMT_BGR24; }

std::size_t PictureBytes(LC2PixelFormat f, int width, int height) {
  const PlaneSizes p = PlanesOf(f, width, height);
  return p.bytes[0] + p.bytes[1] + p.bytes[2];
}

void Picture::Allocate(LC2PixelFormat f, int w, int h) {
  format = f;
  width = w;
  height = h;
  bytes.resize(PictureBytes(f, w, h));
}

LC2Frame Picture::Frame() {
  const PlaneSizes p = PlanesOf(format, width, height);
  LC2Frame frame{};
  frame.format = format;
  frame.width = width;
  frame.height = height;
  uint8_t* at = bytes.data();
  // A plane of zero bytes ends the list, and later pointers stay null: NV12 fills two, YUY2 one.
  for (int i = 0; i < 3 && p.bytes[i]; ++i) {
    frame.data[i] = at;
    frame.stride[i] = static_cast<ptrdiff_t>(p.rowBytes[i]);
    at += p.bytes[i];
  }
  return frame;
}

LC2Matrix DefaultMatrix(int height) { return height > 576 ? LC2_MATRIX_BT709 : LC2_MATRIX_BT601; }

// An unknown name returns false and leaves *matrix as it was.
bool ParseMatrix(const std::string& text, LC2Matrix* matrix) {
  if (text == "bt601") *matrix = LC2_MATRIX_BT601;
  else if (text == "bt709") *matrix = LC2_MATRIX_BT709;
  else if (text == "bt2020") *matrix = LC2_MATRIX_BT2020;
  else return false;
  return true;
}

bool ConvertPicture(const Picture& in, Picture& out, std::string* error) {
  Picture& source = const_cast<Picture&>(in);  // read only: LC2Frame planes are not const
  const LC2Frame s = source.Frame(), d = out.Frame();
  const int rc = LC2ConvertFrame(&s, &in.colour, &d, &out.colour);
  if (rc == LC2_OK) return true;
  *error = std::string("conversion failed: ") + LC2ErrorString(rc);
  return false;
}

}  // namespace lumoconv
