// lumoconv overlay: composite one overlay (or an animated set) over a PNG with
// CVideoBgMgr.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "demo.h"
#include "image.h"
#include "lumoconv2/video_bg_mgr.h"
#include "scene.h"

namespace lumoconv {

namespace {

// The compositor's clock in the tool: stream time of the frame being drawn
// (always 0 for a still image), not the wall clock.
uint32_t g_streamMs = 0;
uint32_t StreamTicks() { return g_streamMs; }

// Overlay pixels as the compositor takes them: premultiplied (PNG alpha is
// straight), rows in the opposite order to the frame's.
std::vector<uint8_t> OverlayPixels(const Image& image) {
  const std::size_t row = static_cast<std::size_t>(image.width) * 4;
  std::vector<uint8_t> out(image.bgra.size());
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* src = image.bgra.data() + static_cast<std::size_t>(y) * row;
    uint8_t* dst = out.data() + static_cast<std::size_t>(image.height - 1 - y) * row;
    for (std::size_t i = 0; i < row; i += 4) {
      const unsigned a = src[i + 3];
      for (int c = 0; c < 3; ++c) dst[i + c] = static_cast<uint8_t>((src[i + c] * a + 127) / 255);
      dst[i + 3] = static_cast<uint8_t>(a);
    }
  }
  return out;
}

// The loaded overlay set with the records handed to CVideoBgMgr::Initial.
struct OverlaySet {
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> pixels;
  std::vector<tagBITMAP> records;
  std::vector<tagBITMAP*> list;

  void Add(const Image& image) {
    width = image.width;
    height = image.height;
    pixels.push_back(OverlayPixels(image));
  }
  const std::vector<tagBITMAP*>* Records() {
    records.assign(pixels.size(), tagBITMAP{});
    list.clear();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      tagBITMAP& r = records[i];
      r.bmWidth = width;
      r.bmHeight = height;
      r.bmWidthBytes = width * 4;
      r.bmPlanes = 1;
      r.bmBitsPixel = 32;
      r.bmBits = pixels[i].data();
      list.push_back(&r);
    }
    return &list;
  }
};

bool ParsePeriod(const char* text, int* period) {
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!*text || *end || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  *period = static_cast<int>(v);
  return true;
}

int RunOverlay(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    std::printf(
        "usage: lumoconv overlay --overlay A.png [--overlay B.png ...] [--period MS] IN.png OUT.png\n\n"
        "Lays an overlay image over IN using its alpha channel. All overlays have one size\n"
        "(at least 16 x 16) and are stretched to the frame's size; their straight PNG alpha\n"
        "is premultiplied on load. With several overlays and a period above 0 they play as an\n"
        "animation, each shown for MS milliseconds of stream time; a still image shows the\n"
        "first.\n");
    return 0;
  }
  std::vector<std::string> overlayPaths, positional;
  int period = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--overlay" || arg == "--period") {
      if (i + 1 >= argc) return Fail("overlay: " + arg + " needs a value");
      const char* value = argv[++i];
      if (arg == "--overlay") overlayPaths.push_back(value);
      else if (!ParsePeriod(value, &period))
        return Fail(std::string("overlay: bad period '") + value + "' (expected whole milliseconds)");
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Fail("overlay: unknown option '" + arg + "'");
    } else {
      positional.push_back(arg);
    }
  }
  if (overlayPaths.empty()) return Fail("overlay: at least one --overlay IMAGE.png is needed");
  if (positional.size() != 2) return Fail("overlay: expected IN OUT (see lumoconv overlay --help)");

  OverlaySet set;
  std::string error;
  for (const std::string& path : overlayPaths) {
    Image image;
    if (!ReadPng(path, &image, &error)) return Fail(error);
    if (image.width < 16 || image.height < 16) return Fail(path + ": overlay smaller than 16x16");
    if (!set.pixels.empty() && (image.width != set.width || image.height != set.height))
      return Fail(path + ": overlay is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                  ", the first one " + std::to_string(set.width) + "x" + std::to_string(set.height));
    set.Add(image);
  }
  CVideoBgMgr mgr(StreamTicks);
  g_streamMs = 0;
  if (!mgr.Initial(set.Records(), period, set.width, set.height)) return Fail("overlay: overlays refused");

  const std::string& inPath = positional[0];
  const std::string& outPath = positional[1];
  Image frame;
  if (!ReadPng(inPath, &frame, &error)) return Fail(error);
  if (frame.width < 4 || frame.height < 4) return Fail(inPath + ": image smaller than 4x4");
  if (!mgr.DoFilter(frame.bgra.data(), frame.width, frame.height))
    return Fail(inPath + ": overlays cannot be fitted to " + std::to_string(frame.width) + "x" +
                std::to_string(frame.height));
  if (!WritePng(outPath, frame, &error)) return Fail(error);
  return 0;
}

// Straight-alpha overlay: a soft-edged round logo centred at (cx, cy) with a
// ring and a bar through it, over transparency.
Image LogoOverlay(int width, int height, double cx, double cy, double radius) {
  Image o(width, height);
  o.hasAlpha = true;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = o.Pixel(x, y);
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      const double edge = radius * 0.12;
      double a = d < radius - edge ? 1.0 : d < radius ? (radius - d) / edge : 0.0;
      const bool ring = std::fabs(d - radius * 0.62) < radius * 0.08;
      const bool bar = std::fabs(y + 0.5 - cy) < radius * 0.12 && d < radius * 0.55;
      if (ring || bar) {
        p[0] = 255, p[1] = 255, p[2] = 255;
      } else {
        a *= 0.7;  // translucent disc
        p[0] = 200, p[1] = 90, p[2] = 30;
      }
      p[3] = static_cast<uint8_t>(a * 255.0 + 0.5);
    }
  }
  return o;
}

// An animated overlay at half the frame's size (stretched by the compositor's
// refit): a logo gliding left to right, one position per 40 ms slot, drawn
// over the scene at the stream times of a 25 frames-per-second video.
void OverlayStage(DemoContext& demo) {
  const Image& scene = demo.scene();
  const int ow = scene.width / 2, oh = scene.height / 2, slots = 6;
  OverlaySet set;
  for (int k = 0; k < slots; ++k)
    set.Add(LogoOverlay(ow, oh, ow * (0.2 + 0.12 * k), oh * (0.3 + 0.05 * k), oh * 0.22));
  CVideoBgMgr mgr(StreamTicks);
  g_streamMs = 0;
  if (!mgr.Initial(set.Records(), 40, ow, oh)) {
    demo.MarkFailed("overlay: Initial refused the overlays");
    return;
  }
  Image sheet(scene.width, scene.height);  // 2 x 2 half-size frames
  for (int f = 0; f < 4; ++f) {
    Image frame = scene;
    g_streamMs = static_cast<uint32_t>(f * 2 * 40);  // every second frame of the 25 fps stream
    if (!mgr.DoFilter(frame.bgra.data(), frame.width, frame.height)) {
      demo.MarkFailed("overlay: DoFilter failed");
      return;
    }
    if (f == 0) demo.AddResult("80_overlay_frame0", "CVideoBgMgr overlay, t = 0 ms", frame);
    const Image half = Thumbnail(frame, scene.width / 2, scene.height / 2);
    for (int y = 0; y < half.height; ++y)
      std::memcpy(sheet.Pixel((f % 2) * (scene.width / 2), (f / 2) * (scene.height / 2) + y), half.Pixel(0, y),
                  static_cast<std::size_t>(half.width) * 4);
  }
  demo.AddResult("81_overlay_animation", "CVideoBgMgr animated logo, t = 0, 80, 160, 240 ms", sheet);
  demo.Note("overlay: 6 logo positions, 40 ms each, fitted from " + std::to_string(ow) + "x" +
            std::to_string(oh) + " to " + std::to_string(scene.width) + "x" + std::to_string(scene.height));
}

}  // namespace

LUMOCONV_COMMAND(overlay, "overlay", "lay an (animated) overlay with alpha over a PNG", RunOverlay);
LUMOCONV_DEMO_STAGE(overlay, 80, "overlay", OverlayStage);

}  // namespace lumoconv
