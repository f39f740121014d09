#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "image.h"

namespace lumoconv {

namespace {

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

void PngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  if (error) *error = message;
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

}  // namespace

bool ReadPng(const std::string& path, Image* image, std::string* error) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    *error = path + ": cannot open (" + std::strerror(errno) + ")";
    return false;
  }
  unsigned char sig[8];
  if (std::fread(sig, 1, 8, file.get()) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
    *error = path + ": not a PNG file";
    return false;
  }
  std::string pngMessage;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &pngMessage, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    *error = path + ": out of memory";
    return false;
  }
  std::vector<png_bytep> rows;
  Image result;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    *error = path + ": damaged PNG (" + pngMessage + ")";
    return false;
  }
  png_set_user_limits(png, 16384, 16384);
  png_init_io(png, file.get());
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  const int colorType = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  if (depth == 16) png_set_strip_16(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if ((colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) && depth < 8)
    png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const int w = static_cast<int>(png_get_image_width(png, info));
  const int h = static_cast<int>(png_get_image_height(png, info));
  if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) png_error(png, "unexpected row layout");
  result = Image(w, h);
  result.hasAlpha = alpha;
  rows.resize(h);
  for (int y = 0; y < h; ++y) rows[y] = result.Pixel(0, y);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  *image = std::move(result);
  return true;
}

bool WritePng(const std::string& path, const Image& image, std::string* error) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    *error = path + ": cannot create (" + std::strerror(errno) + ")";
    return false;
  }
  std::string pngMessage;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &pngMessage, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    *error = path + ": out of memory";
    return false;
  }
  std::vector<uint8_t> packed;
  std::vector<png_const_bytep> rows(image.height);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    *error = path + ": cannot write PNG (" + pngMessage + ")";
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, image.width, image.height, 8,
               image.hasAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  png_set_bgr(png);
  if (!image.hasAlpha) {
    packed = ToBgr24(image);
    for (int y = 0; y < image.height; ++y) rows[y] = packed.data() + static_cast<size_t>(y) * image.width * 3;
  } else {
    for (int y = 0; y < image.height; ++y) rows[y] = image.Pixel(0, y);
  }
  png_write_rows(png, const_cast<png_bytepp>(rows.data()), image.height);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fflush(file.get()) != 0) {
    *error = path + ": write failed (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

std::vector<uint8_t> ToBgr24(const Image& image) {
  std::vector<uint8_t> out(static_cast<size_t>(image.width) * image.height * 3);
  for (size_t i = 0, n = static_cast<size_t>(image.width) * image.height; i < n; ++i) {
    std::memcpy(&out[i * 3], &image.bgra[i * 4], 3);
  }
  return out;
}

Image FromBgr24(const uint8_t* bgr, int width, int height) {
  Image image(width, height);
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
    std::memcpy(&image.bgra[i * 4], bgr + i * 3, 3);
    image.bgra[i * 4 + 3] = 255;
  }
  return image;
}

}  // namespace lumoconv
