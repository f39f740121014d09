// lumoconv convert: a PNG into a one-frame Y4M through the packed RGB to YV12
// converters (RGB24ToYV12 for opaque images, RGB32ToYV12 when there is alpha).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "demo.h"
#include "image.h"
#include "lumoconv2/convert.h"
#include "y4m.h"

namespace lumoconv {

namespace {

bool EndsWith(const std::string& s, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  if (s.size() < n) return false;
  std::string tail = s.substr(s.size() - n);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == suffix;
}

// Converts an image of even size into one Y4M frame (Y, then Cb, then Cr, rows
// packed). The converters process rows rounded up to 16 pixels, so they work on
// padded copies (last pixel repeated) and the frame takes the visible part.
void ImageToYv12(const Image& image, bool useRgb32, std::vector<uint8_t>* frame) {
  const int w = image.width, h = image.height, pw = (w + 15) & ~15, bpp = useRgb32 ? 4 : 3;
  std::vector<uint8_t> packed(static_cast<std::size_t>(pw) * bpp * h);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = packed.data() + static_cast<std::size_t>(y) * pw * bpp;
    for (int x = 0; x < pw; ++x) std::memcpy(row + x * bpp, image.Pixel(std::min(x, w - 1), y), bpp);
  }
  std::vector<uint8_t> py(static_cast<std::size_t>(pw) * h), pu(static_cast<std::size_t>(pw / 2) * (h / 2)),
      pv(pu.size());
  (useRgb32 ? RGB32ToYV12 : RGB24ToYV12)(packed.data(), pw * bpp, py.data(), pu.data(), pv.data(), pw, pw / 2, w,
                                         h, 0);
  frame->resize(static_cast<std::size_t>(w) * h + 2 * static_cast<std::size_t>(w / 2) * (h / 2));
  uint8_t* out = frame->data();
  for (int y = 0; y < h; ++y, out += w) std::memcpy(out, py.data() + static_cast<std::size_t>(y) * pw, w);
  for (const auto* plane : {&pu, &pv})
    for (int y = 0; y < h / 2; ++y, out += w / 2)
      std::memcpy(out, plane->data() + static_cast<std::size_t>(y) * (pw / 2), w / 2);
}

int PngToY4m(const std::string& in, const std::string& out) {
  Image image;
  std::string error;
  if (!ReadPng(in, &image, &error)) return Fail(error);
  Y4mInfo info;
  info.width = image.width;
  info.height = image.height;
  const std::string problem = Y4mInfoProblem(info);
  if (!problem.empty()) return Fail(in + ": " + problem);
  std::vector<uint8_t> frame;
  ImageToYv12(image, image.hasAlpha, &frame);
  Y4mWriter writer;
  if (!writer.Open(out, info, &error) || !writer.WriteFrame(frame.data(), &error) || !writer.Close(&error))
    return Fail(error);
  return 0;
}

int RunConvert(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    std::printf(
        "usage: lumoconv convert IN.png OUT.y4m\n\n"
        "Converts a PNG into a one-frame YUV4MPEG2 stream (4:2:0, BT.601 video range,\n"
        "C420jpeg) with RGB24ToYV12, or RGB32ToYV12 when the PNG has alpha (ignored).\n"
        "OUT may be '-' for standard output. Width and height must be even.\n");
    return 0;
  }
  if (argc != 3) return Fail("convert: expected IN.png OUT.y4m (see lumoconv convert --help)");
  const std::string in = argv[1], out = argv[2];
  if (EndsWith(in, ".png") && (out == "-" || EndsWith(out, ".y4m"))) return PngToY4m(in, out);
  return Fail("convert: cannot convert '" + in + "' to '" + out + "' (supported: IN.png OUT.y4m)");
}

// The scene through RGB32ToYV12, shown as its planes: Y on top, Cb and Cr below.
void ConvertStage(DemoContext& demo) {
  const Image& scene = demo.scene();
  std::vector<uint8_t> frame;
  ImageToYv12(scene, true, &frame);
  const int w = scene.width, h = scene.height;
  Image planes(w, h + h / 2);
  auto put = [&](int x, int y, uint8_t v) {
    uint8_t* p = planes.Pixel(x, y);
    p[0] = p[1] = p[2] = v;
    p[3] = 255;
  };
  int lo = 255, hi = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t v = frame[static_cast<std::size_t>(y) * w + x];
      lo = std::min<int>(lo, v);
      hi = std::max<int>(hi, v);
      put(x, y, v);
    }
  const std::size_t cb = static_cast<std::size_t>(w) * h, cr = cb + static_cast<std::size_t>(w / 2) * (h / 2);
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < w / 2; ++x) {
      put(x, h + y, frame[cb + static_cast<std::size_t>(y) * (w / 2) + x]);
      put(w / 2 + x, h + y, frame[cr + static_cast<std::size_t>(y) * (w / 2) + x]);
    }
  demo.AddResult("60_convert_yv12_planes", "RGB32ToYV12: Y, then Cb | Cr", planes);
  demo.Note("RGB32ToYV12 luma range " + std::to_string(lo) + ".." + std::to_string(hi) + " (video range 16..235)");
  if (lo < 16 || hi > 235) demo.MarkFailed("convert: luma outside 16..235");
}

}  // namespace

LUMOCONV_COMMAND(convert, "convert", "convert a PNG into a Y4M frame (YV12)", RunConvert);
LUMOCONV_DEMO_STAGE(convert, 60, "convert", ConvertStage);

}  // namespace lumoconv
