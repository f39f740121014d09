// Packed RGB -> YV12 and -> RGB32 on fuzzer-chosen sizes (up to rows of
// several thousand bytes), strides (either sign, any padding), flip and pixels. Every buffer is sized exactly as the contract
// requires (processed width W16 / W2 per row), so ASan flags any access
// outside it; the result is also checked against the scalar model.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/cpu.h"
#include "convert/rgb_to_yv12.h"
#include "fuzz_input.h"
#include "lumoconv2/convert.h"

namespace {

using ToYv12 = void (*)(const uint8_t*, int32_t, uint8_t*, uint8_t*, uint8_t*, int32_t, int32_t, int32_t,
                        int32_t, int32_t);

struct Target {
  ToYv12 fn;
  lumoconv2::RgbFormat format;
  int bytes, rounding;
};

const Target kTargets[] = {
    {RGB24ToYV12, lumoconv2::RgbFormat::kRgb24, 3, 16},  {RGB32ToYV12, lumoconv2::RgbFormat::kRgb32, 4, 16},
    {ABGRToYV12, lumoconv2::RgbFormat::kAbgr, 4, 2},     {ARGBToYV12, lumoconv2::RgbFormat::kArgb, 4, 2},
    {RGBAToYV12, lumoconv2::RgbFormat::kRgba, 4, 2},     {RGB555ToYV12, lumoconv2::RgbFormat::kRgb555, 2, 2},
    {RGB565ToYV12, lumoconv2::RgbFormat::kRgb565, 2, 2},
};

// A plane of `rows` rows of `rowBytes` whose rows are |stride| apart, stored
// bottom-up when negative: exactly (rows - 1) * |stride| + rowBytes bytes.
struct Plane {
  Plane(int rows, int rowBytes, int pad, bool negative)
      : abs(rowBytes + pad), bytes(static_cast<std::size_t>(rows - 1) * abs + rowBytes),
        stride(negative ? -abs : abs), rows(rows) {}
  uint8_t* base() { return stride < 0 ? bytes.data() + static_cast<std::size_t>(rows - 1) * abs : bytes.data(); }
  int abs;
  std::vector<uint8_t> bytes;
  int stride, rows;
};

void FuzzToYv12(FuzzInput& in) {
  const Target& t = kTargets[in.Range(0, 6)];
  int width = 0, height = 0;
  in.Size(1, 2100, 40, 1 << 15, &width, &height);
  const int flip = in.Range(0, 1);
  const int pw = (width + t.rounding - 1) / t.rounding * t.rounding, chromaRows = (height + 1) / 2;
  const bool negPacked = in.Range(0, 1), negPlanes = in.Range(0, 1);
  Plane packed(height, pw * t.bytes, in.Range(0, 7), negPacked);
  Plane y(height, pw, in.Range(0, 7), negPlanes);
  const int uvPad = in.Range(0, 7);
  Plane u(chromaRows, pw / 2, uvPad, negPlanes), v(chromaRows, pw / 2, uvPad, negPlanes);
  in.Fill(packed.bytes.data(), packed.bytes.size());
  t.fn(packed.base(), packed.stride, y.base(), u.base(), v.base(), y.stride, u.stride, width, height, flip);

  // The scalar model on the same frame must give the same planes.
  Plane y2 = y, u2 = u, v2 = v;
  lumoconv2::ConvertRgbToYv12(t.format, packed.base(), packed.stride, y2.base(), u2.base(), v2.base(), y2.stride,
                              u2.stride, width, height, flip, 0);
  if (y.bytes != y2.bytes || u.bytes != u2.bytes || v.bytes != v2.bytes) std::abort();
}

void FuzzToRgb32(FuzzInput& in) {
  const int which = in.Range(0, 2);
  int width = 0, height = 0;
  in.Size(1, 2100, 40, 1 << 15, &width, &height);
  if ((in.Byte() & 7) == 0) {  // a non-positive size converts nothing, whatever the product
    width = -in.Range(0, 3);
    height = in.Byte() & 1 ? -in.Range(1, 3) : in.Range(1, 3);
    uint8_t dst[4] = {7, 7, 7, 7};
    const uint16_t word = 0x7fff;
    const uint8_t rgb[3] = {1, 2, 3};
    if (which == 2) RGB24ToRGB32(rgb, dst, width, height, 0);
    else (which == 0 ? RGB555ToRGB32 : RGB565ToRGB32)(&word, dst, width, height);
    if (dst[0] != 7 || dst[3] != 7) std::abort();
    return;
  }
  const std::size_t n = static_cast<std::size_t>(width) * height;
  std::vector<uint8_t> src(n * (which == 2 ? 3 : 2)), dst(n * 4);
  in.Fill(src.data(), src.size());
  std::vector<uint16_t> words;
  if (which == 2) {
    RGB24ToRGB32(src.data(), dst.data(), width, height, in.Range(0, 1));
  } else {
    words.assign(n, 0);
    std::memcpy(words.data(), src.data(), src.size());
    (which == 0 ? RGB555ToRGB32 : RGB565ToRGB32)(words.data(), dst.data(), width, height);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t a = dst[4 * i + 3];
    if (a != (which == 2 ? 255 : 0)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  FuzzSetup setup(in);
  if (in.Range(0, 3) == 0) {
    FuzzToRgb32(in);
  } else {
    FuzzToYv12(in);
  }
  return 0;
}
