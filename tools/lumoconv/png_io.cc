#include <png.h>

#include <sys/stat.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "image.h"
#include "output_file.h"

namespace lumoconv {

namespace {

// Deflate expands its input at most about 1032 times (a 258-byte match costs
// at least two bits), so n bytes of file hold at most 1032 n bytes of image
// data. A header claiming more is a damaged (or hostile) file, found before
// any pixel memory is taken.
constexpr std::uint64_t kMaxDeflateExpansion = 1032;
// Text, colour-profile and other ancillary chunks are kept far below images.
constexpr png_alloc_size_t kMaxAncillaryChunk = 8u << 20;

constexpr std::size_t kSignatureBytes = 8;

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

// libpng reports errors through these; the message is kept for ours.
struct PngErrors {
  std::string libpng;  // libpng's own message
  std::string ours;    // set before png_error when the reason is not damage
};

void PngError(png_structp png, png_const_charp message) {
  auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
  if (errors) errors->libpng = message;
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

struct MemoryStream {
  const uint8_t* data;
  std::size_t size;
  std::size_t offset;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t n) {
  auto* stream = static_cast<MemoryStream*>(png_get_io_ptr(png));
  if (n > stream->size - stream->offset) png_error(png, "the file ends early");
  std::memcpy(out, stream->data + stream->offset, n);
  stream->offset += n;
}

bool IsPngSignature(const uint8_t* bytes, std::size_t size) {
  return size >= kSignatureBytes && png_sig_cmp(bytes, 0, kSignatureBytes) == 0;
}

// The whole of `f`; the signature is read and checked first, so a large
// non-PNG input (a device, a video) is not read in.
bool ReadPngBytes(std::FILE* f, const std::string& name, std::vector<uint8_t>* bytes, std::string* error) {
  bytes->resize(kSignatureBytes);
  if (std::fread(bytes->data(), 1, kSignatureBytes, f) != kSignatureBytes || !IsPngSignature(bytes->data(), kSignatureBytes)) {
    *error = name + ": not a PNG file";
    return false;
  }
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    bytes->reserve(static_cast<std::size_t>(st.st_size));
  uint8_t chunk[1 << 16];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
  if (std::ferror(f)) {
    *error = name + ": read failed (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

// Why an image of this header cannot be read: over the size limit, or more
// image data than the file can hold. Empty when it can.
std::string SizeProblem(png_uint_32 width, png_uint_32 height, int channels, int depth, std::size_t fileBytes) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width > kMaxPngSide || height > kMaxPngSide)
    return "image " + size + " is over the size limit of " + std::to_string(kMaxPngSide) + "x" +
           std::to_string(kMaxPngSide);
  // Every row is stored as a filter byte and its samples (interlacing only adds).
  const std::uint64_t rowBytes = (std::uint64_t{width} * channels * depth + 7) / 8;
  const std::uint64_t imageData = std::uint64_t{height} * (1 + rowBytes);
  if (imageData > std::uint64_t{fileBytes} * kMaxDeflateExpansion)
    return "damaged PNG (the header claims " + size + ", " + std::to_string(imageData) +
           " bytes of image data, more than a file of " + std::to_string(fileBytes) + " bytes can hold)";
  return {};
}

// Why the chunk list cannot be right: a chunk (before IEND) claiming more
// bytes than the file has left. libpng allocates a chunk's buffer from the
// length it claims, so a few bytes could otherwise take gigabytes. Empty when
// every chunk fits.
std::string ChunkProblem(const uint8_t* data, std::size_t size) {
  std::size_t at = kSignatureBytes;
  while (size - at >= 8) {
    const uint32_t length = uint32_t{data[at]} << 24 | uint32_t{data[at + 1]} << 16 | uint32_t{data[at + 2]} << 8 |
                            data[at + 3];
    const std::string type(reinterpret_cast<const char*>(data + at + 4), 4);
    const std::size_t left = size - at - 8;
    if (length > left || left - length < 4) {
      bool printable = true;
      for (const char c : type) printable = printable && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
      return "damaged PNG (chunk " + (printable ? type + " " : std::string()) + "claims " + std::to_string(length) +
             " bytes and a checksum, more than the " + std::to_string(left) + " bytes left in the file)";
    }
    if (type == "IEND") break;
    at += 12 + std::size_t{length};
  }
  return {};
}

}  // namespace

bool ReadPng(const std::string& path, Image* image, std::string* error) {
  std::vector<uint8_t> bytes;
  if (path == "-") {
    SetBinaryMode(stdin);
    if (!ReadPngBytes(stdin, "<stdin>", &bytes, error)) return false;
    return DecodePng(bytes.data(), bytes.size(), "<stdin>", image, error);
  }
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    *error = path + ": cannot open (" + std::strerror(errno) + ")";
    return false;
  }
  if (!ReadPngBytes(file.get(), path, &bytes, error)) return false;
  return DecodePng(bytes.data(), bytes.size(), path, image, error);
}

namespace {

// What libpng fills while it decodes. It reports errors by a long jump back
// into DecodeWith, so everything written after the jump target lives here, in
// the caller's frame, and never in an automatic object of the function that
// called setjmp (whose values would be indeterminate after the jump).
struct DecodeTarget {
  Image image;
  std::vector<png_bytep> rows;
};

bool DecodeWith(png_structp png, png_infop info, MemoryStream* stream, std::size_t size, PngErrors* errors,
                DecodeTarget* target) {
  if (setjmp(png_jmpbuf(png))) return false;
  // libpng's own size limits stay out of the way (PNG's maximum), so that an
  // image over ours is reported as such and not as damage.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_chunk_malloc_max(png, kMaxAncillaryChunk);
  png_set_read_fn(png, stream, ReadFromMemory);
  png_set_sig_bytes(png, kSignatureBytes);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  const int colorType = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  errors->ours = SizeProblem(width, height, png_get_channels(png, info), depth, size);
  if (!errors->ours.empty()) png_error(png, "size refused");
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
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) png_error(png, "unexpected row layout");
  target->image = Image(w, h);
  target->image.hasAlpha = alpha;
  target->rows.resize(h);
  for (int y = 0; y < h; ++y) target->rows[y] = target->image.Pixel(0, y);
  png_read_image(png, target->rows.data());
  png_read_end(png, nullptr);
  return true;
}

// The rows handed to libpng while it encodes (see DecodeTarget for why they
// live outside the function that calls setjmp).
struct EncodeSource {
  std::vector<uint8_t> packed;
  std::vector<png_const_bytep> rows;
};

bool EncodeWith(png_structp png, png_infop info, OutputFile& out, const Image& image, EncodeSource* source) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, out.file());
  png_set_IHDR(png, info, image.width, image.height, 8,
               image.hasAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  png_set_bgr(png);
  source->rows.resize(image.height);
  if (!image.hasAlpha) {
    source->packed = ToBgr24(image);
    for (int y = 0; y < image.height; ++y)
      source->rows[y] = source->packed.data() + static_cast<size_t>(y) * image.width * 3;
  } else {
    for (int y = 0; y < image.height; ++y) source->rows[y] = image.Pixel(0, y);
  }
  png_write_rows(png, const_cast<png_bytepp>(source->rows.data()), image.height);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool DecodePng(const uint8_t* data, std::size_t size, const std::string& name, Image* image, std::string* error) {
  if (!IsPngSignature(data, size)) {
    *error = name + ": not a PNG file";
    return false;
  }
  if (const std::string problem = ChunkProblem(data, size); !problem.empty()) {
    *error = name + ": " + problem;
    return false;
  }
  PngErrors errors;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    *error = name + ": out of memory";
    return false;
  }
  MemoryStream stream{data, size, kSignatureBytes};
  DecodeTarget target;
  const bool decoded = DecodeWith(png, info, &stream, size, &errors, &target);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!decoded) {
    *error = name + ": " + (errors.ours.empty() ? "damaged PNG (" + errors.libpng + ")" : errors.ours);
    return false;
  }
  *image = std::move(target.image);
  return true;
}

bool WritePng(const std::string& path, const Image& image, std::string* error) {
  OutputFile out;
  return out.Open(path, error) && WritePng(out, image, error) && out.Commit(error);
}

bool WritePng(OutputFile& out, const Image& image, std::string* error) {
  PngErrors errors;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    *error = out.name() + ": out of memory";
    return false;
  }
  EncodeSource source;
  const bool encoded = EncodeWith(png, info, out, image, &source);
  png_destroy_write_struct(&png, &info);
  if (!encoded) {
    *error = out.name() + ": cannot write PNG (" + errors.libpng + ")";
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
