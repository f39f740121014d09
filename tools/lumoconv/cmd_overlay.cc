// lumoconv overlay: composite one overlay (or an animated set) over a PNG or a
// Y4M video with CVideoBgMgr.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "command.h"
#include "demo.h"
#include "file_format.h"
#include "frame_colour.h"
#include "image.h"
#include "lumoconv2/convert.h"
#include "lumoconv2/new_scale.h"
#include "lumoconv2/video_bg_mgr.h"
#include "output_file.h"
#include "scene.h"
#include "y4m.h"
#include "yv12_frames.h"

namespace lumoconv {

namespace {

// The compositor's clock in the tool: stream time of the frame being drawn
// (always 0 for a still image), not the wall clock.
uint32_t g_streamMs = 0;
uint32_t StreamTicks() { return g_streamMs; }

// Colour bytes times alpha: PNG alpha is straight, the compositor's is
// premultiplied.
Image Premultiplied(const Image& image) {
  Image out = image;
  for (std::size_t i = 0; i < out.bgra.size(); i += 4) {
    const unsigned a = out.bgra[i + 3];
    for (int c = 0; c < 3; ++c) out.bgra[i + c] = static_cast<uint8_t>((out.bgra[i + c] * a + 127) / 255);
  }
  return out;
}

// Overlay pixels as the compositor takes them: premultiplied, rows in the
// opposite order to the frame's.
std::vector<uint8_t> OverlayPixels(const Image& premultiplied) {
  const Image& image = premultiplied;
  const std::size_t row = static_cast<std::size_t>(image.width) * 4;
  std::vector<uint8_t> out(image.bgra.size());
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* src = image.bgra.data() + static_cast<std::size_t>(y) * row;
    uint8_t* dst = out.data() + static_cast<std::size_t>(image.height - 1 - y) * row;
    std::memcpy(dst, src, row);
  }
  return out;
}

// The loaded overlay set with the records handed to CVideoBgMgr::Initial.
struct OverlaySet {
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> pixels;
  std::vector<tagBITMAP> records;
  std::vector<tagBITMAP*> list;

  // A straight-alpha overlay.
  void Add(const Image& image) { AddPremultiplied(Premultiplied(image)); }
  void AddPremultiplied(const Image& image) {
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

// Where an overlay goes when it is not stretched over the frame: its top-left
// corner at (x, y) of the frame, scaled to width x height first when given.
struct Placement {
  bool active = false;
  int x = 0, y = 0;
  int width = 0, height = 0;  // 0: the overlay's own size
};

// "X,Y" with both in 0..16383.
bool ParsePoint(const std::string& text, int* x, int* y) {
  const auto comma = text.find(',');
  if (comma == std::string::npos) return false;
  const auto whole = [](const std::string& s, int* out) {
    if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    *out = std::stoi(s);
    return *out < 16384;
  };
  return whole(text.substr(0, comma), x) && whole(text.substr(comma + 1), y);
}

// A transparent, premultiplied canvas of the frame's size with the overlay
// (scaled with the two-tap scaler when the placement asks, premultiplied
// first so transparent pixels lend no colour to the edges) at its place;
// parts beyond the frame's right and bottom edges are cut.
bool PlaceOnCanvas(const Image& overlay, const Placement& place, int frameWidth, int frameHeight, Image* canvas,
                   std::string* error) {
  Image placed = Premultiplied(overlay);
  if (place.width > 0) {
    CNewScale scaler;
    if (!scaler.Init(overlay.width, overlay.height, place.width, place.height, 4)) {
      *error = "cannot scale the overlay to " + std::to_string(place.width) + "x" + std::to_string(place.height);
      return false;
    }
    Image scaled(place.width & ~3, place.height & ~3);
    if (!scaler.Scale(placed.bgra.data(), overlay.width * 4u, scaled.bgra.data())) {
      *error = "the scaler failed on the overlay";
      return false;
    }
    placed = std::move(scaled);
  }
  if (place.x >= frameWidth || place.y >= frameHeight) {
    *error = "--at " + std::to_string(place.x) + "," + std::to_string(place.y) + " lies outside the " +
             std::to_string(frameWidth) + "x" + std::to_string(frameHeight) + " frame";
    return false;
  }
  *canvas = Image(frameWidth, frameHeight);  // all bytes 0: transparent
  canvas->hasAlpha = true;
  const int w = std::min(placed.width, frameWidth - place.x), h = std::min(placed.height, frameHeight - place.y);
  for (int y = 0; y < h; ++y)
    std::memcpy(canvas->Pixel(place.x, place.y + y), placed.Pixel(0, y), static_cast<std::size_t>(w) * 4);
  return true;
}

// Hands the overlays to the compositor: stretched over the frame as they are,
// or each placed on a frame-sized canvas.
bool InitialOverlays(CVideoBgMgr& mgr, const std::vector<Image>& overlays, const Placement& place, int period,
                     int frameWidth, int frameHeight, std::string* error) {
  OverlaySet set;
  for (const Image& overlay : overlays) {
    if (!place.active) {
      set.Add(overlay);
      continue;
    }
    Image canvas;
    if (!PlaceOnCanvas(overlay, place, frameWidth, frameHeight, &canvas, error)) return false;
    set.AddPremultiplied(canvas);
  }
  g_streamMs = 0;
  if (!mgr.Initial(set.Records(), period, set.width, set.height)) {
    *error = place.active ? "the compositor refused a frame of " + std::to_string(frameWidth) + "x" +
                                std::to_string(frameHeight) + " (placed overlays need frames of at least 16x16)"
                          : "overlays refused";
    return false;
  }
  return true;
}

bool ParsePeriod(const char* text, int* period) {
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!*text || *end || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  *period = static_cast<int>(v);
  return true;
}


// Composites every frame of a Y4M stream; frame k is drawn at stream time
// k * 1000 * den / num milliseconds, so the animation follows the frame rate.
// `prepare` (when given) sets the compositor up for the stream's frame size.
int OverlayVideo(CVideoBgMgr& mgr, const std::string& inPath, const std::string& outPath,
                 const std::function<bool(int, int, std::string*)>& prepare = nullptr) {
  std::string error;
  Y4mReader reader;
  if (!reader.Open(inPath, &error)) return Fail(error);
  const Y4mInfo& info = reader.info();
  if (info.width < 4 || info.height < 4)
    return Fail(inPath + ": frames of " + std::to_string(info.width) + "x" + std::to_string(info.height) +
                " are smaller than 4x4");
  if (info.fpsNum <= 0 || info.fpsDen <= 0) return Fail(inPath + ": frame rate must be positive");
  if (prepare && !prepare(info.width, info.height, &error)) return Fail("overlay: " + error);
  Y4mWriter writer;
  if (!writer.Open(outPath, info, &error)) return Fail(error);
  std::vector<uint8_t> frame(info.FrameBytes());
  const LC2Colour colour = StreamColour(info);
  Image rgb;
  // floor(k * step / num) kept exactly as quotient and remainder: no overflow
  // on long streams, and the quotient only matters modulo 2^32.
  const uint64_t step = 1000ull * static_cast<uint64_t>(info.fpsDen), num = static_cast<uint64_t>(info.fpsNum);
  uint64_t quotient = 0, remainder = 0;
  for (;;) {
    const Y4mRead got = reader.ReadFrame(frame.data(), &error);
    if (got == Y4mRead::kEnd) break;
    if (got == Y4mRead::kError) return Fail(error);
    g_streamMs = static_cast<uint32_t>(quotient);
    remainder += step;
    quotient += remainder / num;
    remainder %= num;
    if (!AccurateFrameToImage(frame.data(), info.width, info.height, colour, &rgb, &error))
      return Fail("overlay: " + error);
    if (!mgr.DoFilter(rgb.bgra.data(), info.width, info.height))
      return Fail(inPath + ": overlays cannot be fitted to " + std::to_string(info.width) + "x" +
                  std::to_string(info.height));
    if (!AccurateImageToFrame(rgb, colour, frame.data(), &error)) return Fail("overlay: " + error);
    if (!writer.WriteFrame(frame.data(), &error)) return Fail(error);
  }
  if (!writer.Close(&error)) return Fail(error);
  return 0;
}

int RunOverlay(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    std::printf(
        "usage: lumoconv overlay --overlay A.png [--overlay B.png ...] [--period MS]\n"
        "                        [--at X,Y [--size WxH]] IN OUT\n\n"
        "Lays an overlay image over IN using its alpha channel: IN and OUT are both PNG\n"
        "images or both Y4M (4:2:0) videos (\"-\" = standard input/output), video frames\n"
        "going through RGB32 and back with the colour-accurate conversions in the stream's\n"
        "range (kept) and matrix (BT.709 above 576 lines, else BT.601). All overlays have one size\n"
        "(at least 16 x 16) and are stretched to the frame's size; their straight PNG alpha\n"
        "is premultiplied on load. With several overlays and a period above 0 they play as an\n"
        "animation, each shown for MS milliseconds of stream time (frame k of a video at\n"
        "k / frame rate); a still image shows the first.\n\n"
        "  --at X,Y    place the overlays unscaled with their top-left corner at pixel X,Y\n"
        "              of the frame (cut at the right and bottom edges) instead of\n"
        "              stretching them: the tool lays them on a transparent canvas of the\n"
        "              frame's size (at least 16x16) and hands that to the compositor\n"
        "  --size WxH  with --at: scale the overlays to WxH first (two-tap scaler, sizes\n"
        "              rounded down to multiples of 4)\n");
    return 0;
  }
  std::vector<std::string> overlayPaths, positional;
  int period = 0;
  Placement place;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--overlay" || arg == "--period" || arg == "--at" || arg == "--size") {
      if (i + 1 >= argc) return Fail("overlay: " + arg + " needs a value");
      const char* value = argv[++i];
      if (arg == "--overlay") overlayPaths.push_back(value);
      else if (arg == "--at") {
        if (!ParsePoint(value, &place.x, &place.y))
          return Fail(std::string("overlay: bad position '") + value + "' (expected X,Y, e.g. 16,16)");
        place.active = true;
      } else if (arg == "--size") {
        if (!ParseSize(value, &place.width, &place.height) || place.width < 4 || place.height < 4)
          return Fail(std::string("overlay: bad size '") + value + "' (expected WIDTHxHEIGHT, at least 4x4)");
      } else if (!ParsePeriod(value, &period))
        return Fail(std::string("overlay: bad period '") + value + "' (expected whole milliseconds)");
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Fail("overlay: unknown option '" + arg + "'");
    } else {
      positional.push_back(arg);
    }
  }
  if (overlayPaths.empty()) return Fail("overlay: at least one --overlay IMAGE.png is needed");
  if (positional.size() != 2) return Fail("overlay: expected IN OUT (see lumoconv overlay --help)");
  if (place.width > 0 && !place.active) return Fail("overlay: --size scales a placed overlay; give --at X,Y too");
  const std::string& inPath = positional[0];
  const std::string& outPath = positional[1];
  std::vector<std::string> inputs = overlayPaths;
  inputs.push_back(inPath);
  const std::string conflict = OutputConflict(outPath, inputs);
  if (!conflict.empty()) return Fail(conflict);

  std::vector<Image> overlays;
  std::string error;
  for (const std::string& path : overlayPaths) {
    Image image;
    if (!ReadPng(path, &image, &error)) return Fail(error);
    if (image.width < 16 || image.height < 16) return Fail(path + ": overlay smaller than 16x16");
    if (!overlays.empty() && (image.width != overlays[0].width || image.height != overlays[0].height))
      return Fail(path + ": overlay is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                  ", the first one " + std::to_string(overlays[0].width) + "x" + std::to_string(overlays[0].height));
    overlays.push_back(std::move(image));
  }
  CVideoBgMgr mgr(StreamTicks);
  const int ow = overlays[0].width, oh = overlays[0].height;
  // Stretched overlays are set up once at their own size; placed ones need
  // the frame's size, known once the input is open.
  if (!place.active && !InitialOverlays(mgr, overlays, place, period, ow, oh, &error))
    return Fail("overlay: " + error);

  const bool videoIn = (inPath == "-" ? FormatOfStdin() : FormatOfName(inPath)) == FileFormat::kY4m;
  const FileFormat outFormat = outPath == "-" ? (videoIn ? FileFormat::kY4m : FileFormat::kPng) : FormatOfName(outPath);
  if (outFormat != (videoIn ? FileFormat::kY4m : FileFormat::kPng))
    return Fail("overlay: cannot write '" + outPath + "' from '" + inPath + "' (PNG to PNG or Y4M to Y4M)");
  if (videoIn) {
    if (!place.active) return OverlayVideo(mgr, inPath, outPath);
    return OverlayVideo(mgr, inPath, outPath, [&](int w, int h, std::string* e) {
      return InitialOverlays(mgr, overlays, place, period, w, h, e);
    });
  }
  Image frame;
  if (!ReadPng(inPath, &frame, &error)) return Fail(error);
  if (frame.width < 4 || frame.height < 4) return Fail(inPath + ": image smaller than 4x4");
  if (place.active && !InitialOverlays(mgr, overlays, place, period, frame.width, frame.height, &error))
    return Fail("overlay: " + error);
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
  // The same animation on a 25 fps Y4M video: frames through YV12 and back,
  // the compositor clocked by the frame times.
  const std::string inVideo = demo.outDir() + "/82_overlay_in.y4m", outVideo = demo.outDir() + "/82_overlay_out.y4m";
  std::string error;
  Y4mInfo info;
  info.width = scene.width;
  info.height = scene.height;
  {
    Y4mWriter writer;
    std::vector<uint8_t> yuv(info.FrameBytes());
    Yv12FrameConverter converter(info.width, info.height);
    if (!writer.Open(inVideo, info, &error)) return demo.MarkFailed(error);
    for (int f = 0; f < 4; ++f) {
      converter.FromImage(scene, true, yuv.data());
      if (!writer.WriteFrame(yuv.data(), &error)) return demo.MarkFailed(error);
    }
    if (!writer.Close(&error)) return demo.MarkFailed(error);
  }
  g_streamMs = 0;
  if (!mgr.Initial(set.Records(), 40, ow, oh)) return demo.MarkFailed("overlay: Initial refused the overlays");
  if (OverlayVideo(mgr, inVideo, outVideo) != 0) return demo.MarkFailed("overlay: video compositing failed");
  Y4mReader reader;
  std::vector<uint8_t> yuv;
  if (!reader.Open(outVideo, &error)) return demo.MarkFailed(error);
  yuv.resize(reader.info().FrameBytes());
  for (int f = 0; f < 4; ++f)
    if (reader.ReadFrame(yuv.data(), &error) != Y4mRead::kFrame) return demo.MarkFailed("overlay: " + error);
  Image last;
  Yv12FrameConverter(info.width, info.height).ToImage(yuv.data(), RgbMethod::kFixedPoint, &last);
  std::remove(inVideo.c_str());
  std::remove(outVideo.c_str());
  demo.AddResult("82_overlay_video", "CVideoBgMgr on Y4M, frame 3 at 25 fps (t = 120 ms)", last);
  demo.Note("overlay: 6 logo positions, 40 ms each, fitted from " + std::to_string(ow) + "x" +
            std::to_string(oh) + " to " + std::to_string(scene.width) + "x" + std::to_string(scene.height));
}

}  // namespace

LUMOCONV_COMMAND(overlay, "overlay", "lay (animated) overlays over a PNG or Y4M, stretched or placed", RunOverlay);
LUMOCONV_DEMO_STAGE(overlay, 80, "overlay", OverlayStage);

}  // namespace lumoconv
