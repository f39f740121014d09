// Fuzzes the YV12 -> packed RGB and packed 4:2:2 <-> YV12 conversions: random
// function, size, strides of either sign, flip and contents, every buffer
// allocated exactly as large as the processed width and the height need, so
// ASan reports any access outside them. Each case runs with every implementation,
// with SSE2 at most and with the scalar model only; the bytes must agree.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/cpu.h"
#include "fuzz_input.h"
#include "lumoconv2/convert.h"

namespace {

using ToPackedFn = void (*)(uint8_t*, int32_t, const uint8_t*, const uint8_t*, const uint8_t*,
                            int32_t, int32_t, int32_t, int32_t, int32_t);
using ToPlanarFn = void (*)(const uint8_t*, int32_t, uint8_t*, uint8_t*, uint8_t*, int32_t,
                            int32_t, int32_t, int32_t, int32_t);

struct ToPacked {
  ToPackedFn fn;
  int bytes;
  int multiple;  // processed width rounding
};
const ToPacked kToPacked[] = {
    {YV12ToRGB32, 4, 16}, {YV12ToRGB24, 3, 16}, {YV12ToABGR, 4, 2},  {YV12ToARGB, 4, 2},
    {YV12ToRGBA, 4, 2},   {YV12ToRGB555, 2, 2}, {YV12ToRGB565, 2, 2}, {YV12ToYUY2, 2, 16},
    {YV12ToUYVY, 2, 16},
};
const ToPlanarFn kToPlanar[] = {YUY2ToYV12, UYVYToYV12};

// rows x rowBytes with |stride| >= rowBytes; `base` is where row 0 starts.
struct Image {
  // stride 0: a random one; U and V share theirs.
  Image(FuzzInput& in, int rowBytes, int rows, int stride = 0) {
    if (stride == 0) {
      stride = rowBytes + in.Range(0, 3) * 8;
      if (in.Byte() & 1) stride = -stride;
      if (stride == 0) stride = 1;
    }
    this->stride = stride;
    const std::size_t size = rows > 0 ? std::size_t(rows - 1) * std::abs(stride) + rowBytes : 0;
    bytes.resize(size);
    in.Fill(bytes.data(), size);
    base = bytes.data() + (stride < 0 ? std::ptrdiff_t(rows - 1) * -stride : 0);
  }
  std::vector<uint8_t> bytes;
  uint8_t* base;
  int stride;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  FuzzSetup setup(in);
  const int which = in.Range(0, 10);
  int width = 0, height = 0;
  in.Size(-2, 2100, 40, 1 << 15, &width, &height);
  const int flip = in.Byte() & 1;
  const bool toPlanar = which >= 9;
  const int multiple = toPlanar ? 16 : kToPacked[which].multiple;
  const int bytes = toPlanar ? 2 : kToPacked[which].bytes;
  const int count = width < 1 ? 0 : (width + multiple - 1) / multiple * multiple;
  const int rows = height < 1 ? 0 : height;
  if (rows == 0 || count == 0) {
    // Nothing may be touched: pass pointers to one byte each.
    uint8_t one[4] = {};
    if (toPlanar)
      kToPlanar[which - 9](one, 0, one + 1, one + 2, one + 3, 0, 0, width, height, flip);
    else
      kToPacked[which].fn(one, 0, one + 1, one + 2, one + 3, 0, 0, width, height, flip);
    return 0;
  }
  Image y(in, count, rows), u(in, count / 2, (rows + 1) / 2);
  Image v(in, count / 2, (rows + 1) / 2, u.stride);
  Image packed(in, count * bytes, rows);
  auto run = [&](uint32_t mask) {
    lumoconv2::SetImplementationMask(mask);
    if (toPlanar) {
      kToPlanar[which - 9](packed.base, packed.stride, y.base, u.base, v.base, y.stride, u.stride,
                           width, height, flip);
      std::vector<uint8_t> out = y.bytes;
      out.insert(out.end(), u.bytes.begin(), u.bytes.end());
      out.insert(out.end(), v.bytes.begin(), v.bytes.end());
      return out;
    }
    kToPacked[which].fn(packed.base, packed.stride, y.base, u.base, v.base, y.stride, u.stride,
                        width, height, flip);
    return packed.bytes;
  };
  const std::vector<uint8_t> scalar = run(0);
  for (std::size_t m = 0; m + 1 < kFuzzMaskCount; ++m) {
    if (run(kFuzzMasks[m]) != scalar) std::abort();
  }
  return 0;
}
