// Fuzzes LC2ConvertFrame: any two formats (now and then an unknown one), any
// colours, sizes, strides of either sign, null planes and contents. Every plane
// is allocated exactly as large as its rows need, so ASan reports any access
// outside it. A successful conversion is repeated with the scalar models only;
// the bytes must agree.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/cpu.h"
#include "fuzz_input.h"
#include "lumoconv2/frame_convert.h"

namespace {

// Bytes per row and rows of plane i, or {0, 0} for a plane the format lacks.
struct Shape {
  std::size_t rowBytes, rows;
};
Shape PlaneShape(int format, int w, int h, int i) {
  const std::size_t W = w, H = h, cw = (W + 1) / 2, ch = (H + 1) / 2;
  switch (format) {
    case LC2_FMT_I420:
    case LC2_FMT_YV12: return i == 0 ? Shape{W, H} : Shape{cw, ch};
    case LC2_FMT_NV12:
    case LC2_FMT_NV21: return i == 0 ? Shape{W, H} : i == 1 ? Shape{2 * cw, ch} : Shape{0, 0};
    case LC2_FMT_I422: return i == 0 ? Shape{W, H} : Shape{cw, H};
    case LC2_FMT_I444: return Shape{W, H};
    case LC2_FMT_YUY2:
    case LC2_FMT_UYVY: return i == 0 ? Shape{4 * cw, H} : Shape{0, 0};
    case LC2_FMT_GRAY8: return i == 0 ? Shape{W, H} : Shape{0, 0};
    case LC2_FMT_BGR24:
    case LC2_FMT_RGB24: return i == 0 ? Shape{3 * W, H} : Shape{0, 0};
    case LC2_FMT_RGB565LE:
    case LC2_FMT_RGB555LE: return i == 0 ? Shape{2 * W, H} : Shape{0, 0};
    default: return i == 0 ? Shape{4 * W, H} : Shape{0, 0};
  }
}

struct Planes {
  Planes(FuzzInput& in, int format, int w, int h) {
    frame.width = w;
    frame.height = h;
    std::memcpy(&frame.format, &format, sizeof format);  // any value, as a C caller may pass
    for (int i = 0; i < 3; ++i) {
      const Shape s = PlaneShape(format, w, h, i);
      if (s.rows == 0 || (in.Byte() & 63) == 0) continue;  // now and then a needed plane is missing
      ptrdiff_t stride = static_cast<ptrdiff_t>(s.rowBytes) + in.Range(0, 2) * 5;
      if (in.Byte() & 1) stride = -stride;
      const std::size_t step = static_cast<std::size_t>(stride < 0 ? -stride : stride);
      bytes[i].resize((s.rows - 1) * step + s.rowBytes);
      in.Fill(bytes[i].data(), bytes[i].size());
      frame.data[i] = bytes[i].data() + (stride < 0 ? (s.rows - 1) * step : 0);
      frame.stride[i] = stride;
    }
  }
  LC2Frame frame{};
  std::vector<uint8_t> bytes[3];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  FuzzSetup setup(in);
  const int from = in.Range(-1, 17), to = in.Range(-1, 17);  // -1 and 17 are no format
  int w = 0, h = 0;
  in.Size(0, 300, 40, 6000, &w, &h);
  LC2Colour colours[2];
  for (LC2Colour& c : colours) {
    const int matrix = in.Range(0, 3), range = in.Range(0, 2);  // 3 and 2 are unknown
    std::memcpy(&c.matrix, &matrix, sizeof matrix);
    std::memcpy(&c.range, &range, sizeof range);
  }
  const bool nullColours = in.Byte() & 1;
  Planes src(in, from, w, h), dst(in, to, w, h);
  const int rc = LC2ConvertFrame(&src.frame, nullColours ? nullptr : &colours[0], &dst.frame,
                                 nullColours ? nullptr : &colours[1]);
  if (LC2ErrorString(rc) == nullptr) std::abort();
  if (rc != LC2_OK) return 0;
  std::vector<uint8_t> first[3] = {dst.bytes[0], dst.bytes[1], dst.bytes[2]};
  lumoconv2::SetImplementationMask(0);
  LC2ConvertFrame(&src.frame, nullColours ? nullptr : &colours[0], &dst.frame, nullColours ? nullptr : &colours[1]);
  for (int i = 0; i < 3; ++i)
    if (first[i] != dst.bytes[i]) std::abort();  // an implementation differs from the scalar model
  return 0;
}
