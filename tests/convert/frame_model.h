// Test-side description of the LC2ConvertFrame formats and a double-precision
// model of the colour equations, written from the format and standard
// definitions independently of the library: frames with owned planes, sample
// access per pixel, and exact real results.
#ifndef LUMOCONV2_TESTS_CONVERT_FRAME_MODEL_H
#define LUMOCONV2_TESTS_CONVERT_FRAME_MODEL_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lumoconv2/frame_convert.h"
#include "support/random.h"

namespace lumoconv2::test {

const char* FormatName(LC2PixelFormat f);
bool IsRgbFormat(LC2PixelFormat f);
bool HasAlpha(LC2PixelFormat f);
// Chroma subsampling shifts of a YUV format (GRAY8: none).
int ChromaShiftX(LC2PixelFormat f);
int ChromaShiftY(LC2PixelFormat f);

struct PlaneShape {
  std::size_t rowBytes, rows;
};
std::vector<PlaneShape> Planes(LC2PixelFormat f, int w, int h);

// A frame owning its planes: rows `pad` bytes longer than needed, stored
// bottom-up (negative strides) when `negative`.
class Image {
 public:
  Image(LC2PixelFormat f, int w, int h, std::size_t pad = 0, bool negative = false);
  const LC2Frame& frame() const { return frame_; }
  LC2Frame& frame() { return frame_; }
  int width() const { return frame_.width; }
  int height() const { return frame_.height; }
  LC2PixelFormat format() const { return frame_.format; }
  uint8_t* Row(int plane, int row) const { return frame_.data[plane] + frame_.stride[plane] * row; }
  // The described bytes of every plane, rows in order.
  std::vector<uint8_t> Bytes() const;
  // Each row one of FillPattern's shapes; Noise: uniform bytes throughout.
  void Randomize(Rng& rng);
  void Noise(Rng& rng);
  void Fill(uint8_t value);

 private:
  LC2Frame frame_{};
  std::vector<PlaneShape> shapes_;
  std::vector<std::vector<uint8_t>> store_;
};

// Samples of pixel (x, y): Y, U, V for YUV formats (chroma of the sample
// covering the pixel; GRAY8 gives 128), R, G, B, A for RGB formats in 8-bit
// scale as stored (5/6-bit fields as their integer values).
std::array<int, 4> PixelAt(const Image& im, int x, int y);

// Colour of a frame as the library documents it.
struct Colour {
  double kr, kb;
  bool full;
};
Colour ColourOf(const LC2Colour* c, LC2PixelFormat f);
std::array<double, 3> RgbToYuvExact(const std::array<double, 3>& rgb, const Colour& c);
std::array<double, 3> YuvToRgbExact(const std::array<double, 3>& yuv, const Colour& c);

// Exact result per destination pixel before subsampling: R, G, B or Y, Cb, Cr.
std::vector<std::array<double, 3>> ExactPixels(const Image& src, const LC2Colour* sc, LC2PixelFormat dst,
                                               const LC2Colour* dc);

int RoundHalfEven(double v);

}  // namespace lumoconv2::test

#endif
