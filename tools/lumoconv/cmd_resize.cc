// lumoconv resize: resize a PNG (packed RGB24 / RGB32) or a 4:2:0 Y4M video
// (planar, frame by frame) through CCovRGBYV12Resize, keeping the format.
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
#include "output_file.h"
#include "stream_progress.h"
#include "y4m.h"
#include "yv12_frames.h"

namespace lumoconv {

namespace {

constexpr int kPlanarMaxWidth = 2000, kPlanarMaxHeight = 1500;


// PNG through the packed path: RGBA images as RGB32 (format 1), RGB images as
// RGB24 (format 0, source rows padded to 4 bytes). Sizes come out rounded down
// to multiples of 4.
bool ResizeImage(const Image& in, int width, int height, Image* out, std::string* error) {
  const bool rgb32 = in.hasAlpha;
  const uint32_t format = rgb32 ? 1 : 0;
  const _VIFHead src{format, in.width, in.height}, dst{format, width, height};
  CCovRGBYV12Resize resize;
  if (!resize.Init(&src, &dst, 0)) {
    *error = "resizer refused the format";
    return false;
  }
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
    const std::size_t stride = (row + 3) & ~std::size_t{3};
    std::vector<uint8_t> rows(stride * in.height);
    for (int y = 0; y < in.height; ++y) std::memcpy(&rows[y * stride], &packed[y * row], row);
    std::vector<uint8_t> result(static_cast<std::size_t>(ow) * oh * 3);
    if (!resize.Convert(rows.data(), result.data())) {
      *error = "resizer refused the geometry";
      return false;
    }
    *out = FromBgr24(result.data(), ow, oh);
  }
  out->hasAlpha = in.hasAlpha;
  return true;
}

int ResizePng(int width, int height, const std::string& inPath, const std::string& outPath) {
  if (width < 4 || height < 4)
    return Fail("resize: size " + std::to_string(width) + "x" + std::to_string(height) +
                " is below 4x4, the smallest packed result");
  Image in, out;
  std::string error;
  if (!ReadPng(inPath, &in, &error)) return Fail(error);
  if (in.width < 4 || in.height < 4) return Fail(inPath + ": image smaller than 4x4");
  if (!ResizeImage(in, width, height, &out, &error)) return Fail("resize: " + error);
  if (!WritePng(outPath, out, &error)) return Fail(error);
  if (out.width != width || out.height != height)
    std::fprintf(stderr, "lumoconv: note: size rounded down to %dx%d\n", out.width, out.height);
  return 0;
}

// Y4M through the planar path, one frame in memory at a time.
int ResizeY4m(int width, int height, const std::string& inPath, const std::string& outPath) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if ((width | height) & 1) return Fail("resize: odd size " + size + " (4:2:0 video needs even width and height)");
  if (width > kPlanarMaxWidth || height > kPlanarMaxHeight)
    return Fail("resize: size " + size + " is above 2000x1500, the planar resizer's limit");
  std::string error;
  Y4mReader reader;
  if (!reader.Open(inPath, &error)) return Fail(error);
  Y4mInfo outInfo = reader.info();
  outInfo.width = width;
  outInfo.height = height;
  CCovRGBYV12Resize resize;
  const _VIFHead src{9, reader.info().width, reader.info().height}, dst{9, width, height};
  if (!resize.Init(&src, &dst, 0)) return Fail("resize: resizer refused the planar format");
  Y4mWriter writer;
  if (!writer.Open(outPath, outInfo, &error)) return Fail(error);
  std::vector<uint8_t> in(reader.info().FrameBytes()), out(outInfo.FrameBytes());
  StreamProgress progress("resize");
  int frames = 0;
  for (;;) {
    const Y4mRead got = reader.ReadFrame(in.data(), &error);
    if (got == Y4mRead::kEnd) break;
    if (got == Y4mRead::kError) return Fail(error);
    if (!resize.Convert(in.data(), out.data())) return Fail("resize: resizer refused frame " + std::to_string(frames));
    if (!writer.WriteFrame(out.data(), &error)) return Fail(error);
    progress.Frame(++frames, false);
  }
  if (frames > 0) progress.Frame(frames, true);
  if (!writer.Close(&error)) return Fail(error);
  return 0;
}

int RunResize(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    std::printf(
        "usage: lumoconv resize WIDTHxHEIGHT IN OUT\n\n"
        "Resizes a frame without changing its format (- is standard input or output):\n"
        "  IN.png -> OUT.png  RGB images as packed RGB24, RGBA images as RGB32, with the\n"
        "                     two-tap 6-bit scaler; sizes are rounded down to multiples\n"
        "                     of 4 (at least 4x4).\n"
        "  IN.y4m -> OUT.y4m  4:2:0 video, frame by frame in constant memory, with the\n"
        "                     10-bit planar resizer: even sizes\n"
        "                     up to 2000x1500. The output header carries the new size. A\n"
        "                     progress line is shown on stderr when it is a terminal.\n");
    return 0;
  }
  if (argc != 4) return Fail("resize: expected WIDTHxHEIGHT IN OUT (see lumoconv resize --help)");
  int width = 0, height = 0;
  if (!ParseSize(argv[1], &width, &height))
    return Fail(std::string("resize: bad size '") + argv[1] + "' (expected WIDTHxHEIGHT, e.g. 640x360)");
  const std::string in = argv[2], out = argv[3];
  const FileFormat format = in == "-" ? FormatOfStdin() : FormatOfName(in);
  if (format != FileFormat::kPng && format != FileFormat::kY4m)
    return Fail(in + ": expected a .png or .y4m file (or - for standard input)");
  if (out != "-" && FormatOfName(out) != format)
    return Fail(out + ": output must be a " + (format == FileFormat::kY4m ? ".y4m" : ".png") +
                " file (or -) like the input");
  const std::string conflict = OutputConflict(out, {in});
  if (!conflict.empty()) return Fail(conflict);
  return format == FileFormat::kY4m ? ResizeY4m(width, height, in, out) : ResizePng(width, height, in, out);
}

// Demo: the scene up through the packed path and down through the planar one.
void ResizeStage(DemoContext& demo) {
  Image up;
  std::string error;
  if (!ResizeImage(demo.scene(), 1000, 560, &up, &error)) {
    demo.MarkFailed("resize: " + error);
    return;
  }
  demo.AddResult("70_resize_rgb24", "CCovRGBYV12Resize RGB24 640x360 -> 1000x560", up);

  const Image& scene = demo.scene();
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

LUMOCONV_COMMAND(resize, "resize", "resize a PNG or a 4:2:0 Y4M video, keeping its format", RunResize);
LUMOCONV_DEMO_STAGE(resize, 70, "resize", ResizeStage);

}  // namespace lumoconv
