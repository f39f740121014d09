// lumoconv resize (also called scale): resize a PNG (packed RGB24 / RGB32) or
// a 4:2:0 Y4M video (frame by frame), keeping the format.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "demo.h"
#include "file_format.h"
#include "image.h"
#include "lumoconv2/cov_rgb_yv12_resize.h"
#include "lumoconv2/new_scale.h"
#include "output_file.h"
#include "stream_progress.h"
#include "y4m.h"
#include "yv12_frames.h"

namespace lumoconv {

namespace {

// Both limits must hold for the planar path: 1920x1080 takes it, while 1280x1600 does not because
// of its height alone.
constexpr int kPlanarMaxWidth = 2000, kPlanarMaxHeight = 1500;


// PNG through the packed path: RGBA images as RGB32 (format 1), RGB images as
// RGB24 (format 0, source rows padded to 4 bytes). Sizes come out rounded down
// to multiples of 4.
bool ResizeImage(const Image& in, int width, int height, Image* out, std::string* error) {
  // The alpha flag picks the layout. RGB32 goes straight from one BGRA buffer to the other, while
  // RGB24 is packed to three bytes per pixel, padded, resized and expanded again.
  const bool rgb32 = in.hasAlpha;
  const uint32_t format = rgb32 ? 1 : 0;
  const _VIFHead src{format, in.width, in.height}, dst{format, width, height};
  CCovRGBYV12Resize resize;
  if (!resize.Init(&src, &dst, 0)) {
    *error = "resizer refused the format";
    return false;
  }
  // Clearing the low two bits gives the size the resizer really produces, 1001 becoming 1000. The
  // output buffers are sized and read by these values, so they must agree with the resizer's own
  // rounding.
  const int ow = width & ~3, oh = height & ~3;
  if (rgb32) {
    *out = Image(ow, oh);
    if (!resize.Convert(in.bgra.data(), out->bgra.data())) {
      *error = "resizer refused the geometry";
      return false;
    }
  } else {
    const std::vector<uint8_t> packed = ToBgr24(in);
    const std::size_t row = static_cast<std::size_t>(in.width) * 3;
    // Rounds a row up to the next multiple of 4: 5 pixels are 15 bytes and get a stride of 16,
    // while 4 pixels are 12 bytes and need no padding.
    const std::size_t stride = (row + 3) & ~std::size_t{3};
    std::vector<uint8_t> rows(stride * in.height);
    for (int y = 0; y < in.height; ++y) std::memcpy(&rows[y * stride], &packed[y * row], row);
    // No padding is needed on this side: ow is a multiple of 4, so ow * 3 is one too.
    std::vector<uint8_t> result(static_cast<std::size_t>(ow) * oh * 3);
    if (!resize.Convert(rows.data(), result.data())) {
      *error = "resizer refused the geometry";
      return false;
    }
    *out = FromBgr24(result.data(), ow, oh);
  }
  // Both branches assign a new Image to out, so the flag has to be set after them.
  out->hasAlpha = in.hasAlpha;
  return true;
}

int ResizePng(const char* command, int width, int height, const std::string& inPath, const std::string& outPath) {
  // Tests the requested size, because anything from 1 to 3 would round down to 0 and leave an
  // empty image.
  if (width < 4 || height < 4)
    return Fail(std::string(command) + ": size " + std::to_string(width) + "x" + std::to_string(height) +
                " is below 4x4, the smallest packed result");
  Image in, out;
  std::string error;
  if (!ReadPng(inPath, &in, &error)) return Fail(error);
  if (in.width < 4 || in.height < 4) return Fail(inPath + ": image smaller than 4x4");
  if (!ResizeImage(in, width, height, &out, &error)) return Fail(std::string(command) + ": " + error);
  if (!WritePng(outPath, out, &error)) return Fail(error);
  // A request for 1001x563 is written as 1000x560 and still succeeds. The note goes to stderr
  // because standard output may be carrying the PNG.
  if (out.width != width || out.height != height)
    std::fprintf(stderr, "lumoconv: note: size rounded down to %dx%d\n", out.width, out.height);
  return 0;
}

// Frame resizers of the Y4M path: the planar resizer up to its limit,
// beyond it the two-tap scaler on each plane (one byte per pixel).
class PlaneResizer {
 public:
  virtual ~PlaneResizer() = default;
  // Takes and fills one whole frame, luma followed by the two chroma planes, at the sizes given to
  // the subclass's Init, which must have succeeded first. False means the frame could not be
  // resized.
  virtual bool Resize(const uint8_t* in, uint8_t* out) = 0;
};

// Hands the whole frame to one CCovRGBYV12Resize call, with format 9 on both sides so that only
// the size changes.
class PlanarResizer : public PlaneResizer {
 public:
  bool Init(int sw, int sh, int dw, int dh) {
    const _VIFHead src{9, sw, sh}, dst{9, dw, dh};
    return resize_.Init(&src, &dst, 0) != 0;
  }
  bool Resize(const uint8_t* in, uint8_t* out) override { return resize_.Convert(in, out) != 0; }

 private:
  CCovRGBYV12Resize resize_;
};

class ScalerPerPlane : public PlaneResizer {
 public:
  // Destination sizes are multiples of 8, so both chroma planes keep whole
  // multiples of 4, the sizes the scaler produces.
  bool Init(int sw, int sh, int dw, int dh) {
    sw_ = sw, sh_ = sh, dw_ = dw, dh_ = dh;
    // One chroma scaler serves both chroma planes, as they share the same half size.
    return luma_.Init(sw, sh, dw, dh, 1) && chroma_.Init(sw / 2, sh / 2, dw / 2, dh / 2, 1);
  }
  bool Resize(const uint8_t* in, uint8_t* out) override {
    const std::size_t inLuma = std::size_t(sw_) * sh_, inChroma = std::size_t(sw_ / 2) * (sh_ / 2);
    const std::size_t outLuma = std::size_t(dw_) * dh_, outChroma = std::size_t(dw_ / 2) * (dh_ / 2);
    // The planes lie back to back, so each chroma plane is found by adding up the sizes before it.
    // For a 3840x2160 output, luma takes 8294400 bytes and each chroma plane 2073600, which puts
    // the chroma planes at offsets 8294400 and 10368000. The first plane that fails stops the
    // rest.
    return luma_.Scale(in, sw_, out) && chroma_.Scale(in + inLuma, sw_ / 2, out + outLuma) &&
           chroma_.Scale(in + inLuma + inChroma, sw_ / 2, out + outLuma + outChroma);
  }

 private:
  int sw_ = 0, sh_ = 0, dw_ = 0, dh_ = 0;
  CNewScale luma_, chroma_;
};

// Y4M frame by frame, one frame in memory at a time.
int ResizeY4m(const char* command, int width, int height, const std::string& inPath, const std::string& outPath) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string prefix = std::string(command) + ": ";
  // Or-ing the sizes tests both at once: 641x360 leaves the low bit set and is refused.
  if ((width | height) & 1) return Fail(prefix + "odd size " + size + " (4:2:0 video needs even width and height)");
  const bool planar = width <= kPlanarMaxWidth && height <= kPlanarMaxHeight;
  // With the low three bits clear, half the size is still a multiple of 4. A width of 2004 is
  // refused, since its chroma width of 1002 is not, while 2008 passes.
  if (!planar && ((width | height) & 7))
    return Fail(prefix + "size " + size + " is above 2000x1500, where the per-plane scaler needs multiples of 8");
  std::string error;
  Y4mReader reader;
  if (!reader.Open(inPath, &error)) return Fail(error);
  const Y4mInfo& inInfo = reader.info();
  // Copied whole so that the frame rate and other stream properties carry over; only the size is
  // replaced.
  Y4mInfo outInfo = inInfo;
  outInfo.width = width;
  outInfo.height = height;
  PlanarResizer planarResizer;
  ScalerPerPlane scaler;
  PlaneResizer* resizer = &planarResizer;
  if (planar) {
    if (!planarResizer.Init(inInfo.width, inInfo.height, width, height))
      return Fail(prefix + "resizer refused the planar format");
  } else {
    // The minimum of 8 leaves chroma planes of at least 4x4. It is tested first, so Init never
    // sees a smaller frame.
    if (inInfo.width < 8 || inInfo.height < 8 ||
        !scaler.Init(inInfo.width, inInfo.height, width, height))
      return Fail(inPath + ": frames of " + std::to_string(inInfo.width) + "x" + std::to_string(inInfo.height) +
                  " are too small for the per-plane scaler (at least 8x8)");
    resizer = &scaler;
  }
  Y4mWriter writer;
  // Opened only once a resizer has accepted the sizes, so a refused size returns before the output
  // is touched.
  if (!writer.Open(outPath, outInfo, &error)) return Fail(error);
  std::vector<uint8_t> in(inInfo.FrameBytes()), out(outInfo.FrameBytes());
  StreamProgress progress(command);
  int frames = 0;
  for (;;) {
    const Y4mRead got = reader.ReadFrame(in.data(), &error);
    if (got == Y4mRead::kEnd) break;
    if (got == Y4mRead::kError) return Fail(error);
    // frames counts the frames already written, so the number in the message starts at 0.
    if (!resizer->Resize(in.data(), out.data()))
      return Fail(prefix + "resizer refused frame " + std::to_string(frames));
    if (!writer.WriteFrame(out.data(), &error)) return Fail(error);
    progress.Frame(++frames, false);
  }
  // The closing progress call is skipped for a stream with no frames, which still ends as a
  // success with a header-only result.
  if (frames > 0) progress.Frame(frames, true);
  if (!writer.Close(&error)) return Fail(error);
  return 0;
}

int RunResize(int argc, char** argv) {
  // The name comes from argv[0] because this function serves two commands, and messages should
  // carry the one that was typed.
  const char* command = argv[0];
  const std::string prefix = std::string(command) + ": ";
  if (WantsHelp(argc, argv)) {
    std::printf(
        "usage: lumoconv resize WIDTHxHEIGHT IN OUT\n"
        "       (lumoconv scale is another name for resize)\n\n"
        "Resizes a frame without changing its format (- is standard input or output):\n"
        "  IN.png -> OUT.png  RGB images as packed RGB24, RGBA images as RGB32, with the\n"
        "                     two-tap 6-bit scaler (CNewScale, inside CCovRGBYV12Resize);\n"
        "                     sizes are rounded down to multiples of 4 (at least 4x4).\n"
        "  IN.y4m -> OUT.y4m  4:2:0 video, frame by frame in constant memory, with a\n"
        "                     progress line on stderr when it is a terminal:\n"
        "                     - even sizes up to 2000x1500: the 10-bit planar resizer\n"
        "                       (CCovRGBYV12Resize / CYV12PlaneResize), corner-aligned:\n"
        "                       the first and last rows and columns are the source's;\n"
        "                     - larger sizes (3840x2160, 7680x4320, ...; multiples of 8):\n"
        "                       the two-tap scaler on each plane, whose output pixel i\n"
        "                       samples source i x (src / dst) - 1: the picture moves\n"
        "                       (1 + ratio) / 2 source pixels toward the bottom right\n"
        "                       against half-pixel centres. Planes whose source width or\n"
        "                       height is not a multiple of 4 lose their last 1-3 columns\n"
        "                       or rows.\n"
        "The two-tap scaler's weights sum to 63/64 at fractional positions.\n");
    return 0;
  }
  if (argc != 4) return Fail(prefix + "expected WIDTHxHEIGHT IN OUT (see lumoconv resize --help)");
  int width = 0, height = 0;
  if (!ParseSize(argv[1], &width, &height))
    return Fail(prefix + "bad size '" + argv[1] + "' (expected WIDTHxHEIGHT, e.g. 640x360)");
  const std::string in = argv[2], out = argv[3];
  // Standard input has no name to judge by, so its format comes from FormatOfStdin. The output is
  // then held to that same format before any conversion starts.
  const FileFormat format = in == "-" ? FormatOfStdin() : FormatOfName(in);
  if (format != FileFormat::kPng && format != FileFormat::kY4m)
    return Fail(in + ": expected a .png or .y4m file (or - for standard input)");
  const std::string formatProblem = OutputFormatProblem(command, out, format);
  if (!formatProblem.empty()) return Fail(formatProblem);
  const std::string conflict = OutputConflict(out, {in});
  if (!conflict.empty()) return Fail(conflict);
  return format == FileFormat::kY4m ? ResizeY4m(command, width, height, in, out)
                                     : ResizePng(command, width, height, in, out);
}

// Demo: the scene up through the packed path and down through the planar one.
void ResizeStage(DemoContext& demo) {
  Image up;
  std::string error;
  // Both target sizes are multiples of 4, so nothing is rounded and the result matches its label.
  if (!ResizeImage(demo.scene(), 1000, 560, &up, &error)) {
    demo.MarkFailed("resize: " + error);
    return;
  }
  demo.AddResult("70_resize_rgb24", "CCovRGBYV12Resize RGB24 640x360 -> 1000x560", up);

  const Image& scene = demo.scene();
  // A height of 270 is not a multiple of 4, which the packed path would round to 268; the planar
  // path needs only even sizes and keeps it.
  Yv12FrameConverter from(scene.width, scene.height), to(480, 270);
  std::vector<uint8_t> frame(from.FrameBytes()), small(to.FrameBytes());
  from.FromImage(scene, true, frame.data());
  CCovRGBYV12Resize resize;
  const _VIFHead src{9, scene.width, scene.height}, dst{9, 480, 270};
  if (!resize.Init(&src, &dst, 0) || !resize.Convert(frame.data(), small.data())) {
    demo.MarkFailed("resize: planar resize refused 640x360 -> 480x270");
    return;
  }
  Image down;
  to.ToImage(small.data(), RgbMethod::kFixedPoint, &down);
  demo.AddResult("71_resize_yv12", "CCovRGBYV12Resize YV12 640x360 -> 480x270", down);
}

}  // namespace

LUMOCONV_COMMAND(resize, "resize", "resize a PNG or a 4:2:0 Y4M video (4K, 8K too), keeping its format", RunResize);
// The PNG path of resize is the two-tap scaler itself, so the older name stays
// as another name for the same command.
LUMOCONV_COMMAND(scale, "scale", "another name for resize", RunResize);
LUMOCONV_DEMO_STAGE(resize, 70, "resize", ResizeStage);

}  // namespace lumoconv
