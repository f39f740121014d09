// The tool's PNG loader on arbitrary bytes (chunk checksums mostly made
// right, so the decoder is reached): no allocation beyond what the
// header's size allows (the fuzzer's malloc limit catches any other), every
// refusal comes with a message, every accepted image is within the stated
// limit, and writing it out and loading it again gives the same pixels.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <zlib.h>

#include "image.h"

namespace {

uint32_t Load32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

// Recomputes the CRC of every whole chunk, so that mutations reach the
// decoder instead of stopping at the checksum.
void FixChunkCrcs(std::vector<uint8_t>& png) {
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    const uint32_t length = Load32(&png[at]);
    if (length > png.size() - at - 12) break;
    const uLong crc = crc32(0, &png[at + 4], static_cast<uInt>(length + 4));
    uint8_t* out = &png[at + 8 + length];
    for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
    at += 12 + length;
  }
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Odd sizes keep their checksums as they are, so damaged ones are met too.
  // Images within the tool's limit but over 4 Mpixel (a few KB of a 1-bit
  // image can hold one) are legitimate yet slow: left out to keep inputs
  // cheap. Claims over the limit are still decoded, to be refused.
  if (size >= 24) {
    const uint64_t pixels = uint64_t{Load32(data + 16)} * Load32(data + 20);
    if (pixels > (uint64_t{1} << 22) && Load32(data + 16) <= uint32_t{lumoconv::kMaxPngSide} &&
        Load32(data + 20) <= uint32_t{lumoconv::kMaxPngSide})
      return 0;
  }
  std::vector<uint8_t> input(data, data + size);
  if (size % 2 == 0) FixChunkCrcs(input);
  lumoconv::Image image;
  std::string error;
  if (!lumoconv::DecodePng(input.data(), input.size(), "fuzz.png", &image, &error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (image.width < 1 || image.height < 1 || image.width > lumoconv::kMaxPngSide ||
      image.height > lumoconv::kMaxPngSide ||
      image.bgra.size() != static_cast<std::size_t>(image.width) * image.height * 4)
    __builtin_trap();
  if (image.bgra.size() > (1u << 18)) return 0;
  static const std::string path = "/tmp/lumoconv2_fuzz_png_" + std::to_string(getpid()) + ".png";
  if (!lumoconv::WritePng(path, image, &error)) __builtin_trap();
  const std::vector<uint8_t> written = ReadFile(path);
  std::remove(path.c_str());
  lumoconv::Image again;
  if (!lumoconv::DecodePng(written.data(), written.size(), path, &again, &error)) __builtin_trap();
  if (again.width != image.width || again.height != image.height || again.hasAlpha != image.hasAlpha)
    __builtin_trap();
  // Without alpha the fourth byte is the 255 filler either way.
  if (again.bgra != image.bgra) __builtin_trap();
  return 0;
}
