// In-memory image of the tool: RGB32 pixels (bytes B, G, R, A), rows packed,
// the layout the library's frame operations take.
#ifndef LUMOCONV_IMAGE_H
#define LUMOCONV_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumoconv {

struct Image {
  int width = 0;
  int height = 0;
  bool hasAlpha = false;      // the PNG it came from (or goes to) has an alpha channel
  std::vector<uint8_t> bgra;  // width * height * 4 bytes

  Image() = default;
  Image(int w, int h) : width(w), height(h), bgra(static_cast<size_t>(w) * h * 4, 0) {}
  uint8_t* Pixel(int x, int y) { return bgra.data() + (static_cast<size_t>(y) * width + x) * 4; }
  const uint8_t* Pixel(int x, int y) const { return bgra.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

class OutputFile;

// The largest PNG the tool reads, per side. Images are held as RGB32, so this
// bounds one image at 1 GiB.
constexpr int kMaxPngSide = 16384;

// Reads any PNG (palette, grey, 16-bit, with or without alpha) as RGB32;
// "-" reads the whole PNG stream from standard input. On failure returns
// false with a message naming the file and the problem.
bool ReadPng(const std::string& path, Image* image, std::string* error);
// The same for a PNG held in memory; `name` is for messages. Nothing is
// allocated for the pixels before the header's size has been checked against
// kMaxPngSide and against what `size` bytes of compressed data can hold.
bool DecodePng(const uint8_t* data, std::size_t size, const std::string& name, Image* image, std::string* error);
// Writes RGBA when image.hasAlpha, RGB otherwise; "-" writes standard output.
// The file appears at `path` only once it is complete (see OutputFile).
bool WritePng(const std::string& path, const Image& image, std::string* error);
// Writes the PNG into an open output without committing it.
bool WritePng(OutputFile& out, const Image& image, std::string* error);

// Packed B, G, R bytes (3 per pixel) and back; alpha becomes 255.
std::vector<uint8_t> ToBgr24(const Image& image);
Image FromBgr24(const uint8_t* bgr, int width, int height);

}  // namespace lumoconv

#endif
