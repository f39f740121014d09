// lumoconv scale: resize a PNG through CNewScale.
#include <cstdio>
#include <string>

#include "command.h"
#include "demo.h"
#include "file_format.h"
#include "image.h"
#include "lumoconv2/new_scale.h"
#include "output_file.h"

namespace lumoconv {

namespace {

// Resizes with CNewScale at 4 bytes per pixel (RGBA images) or 3 (RGB images).
// The scaler produces sizes rounded down to multiples of 4.
bool ScaleImage(const Image& in, int width, int height, Image* out, std::string* error) {
  CNewScale scaler;
  const unsigned bpp = in.hasAlpha ? 4 : 3;
  // Init receives the size as requested, while the buffers below use the rounded size, so the
  // rounding here has to agree with the scaler's own. It must succeed before Scale is called.
  if (!scaler.Init(in.width, in.height, width, height, bpp)) {
    *error = "scaler refused the geometry";
    return false;
  }
  // Clearing the two low bits rounds down to a multiple of 4, so 642x363 becomes 640x360. Scale is
  // given no destination size, so the output buffer has to match this exactly.
  const int ow = width & ~3, oh = height & ~3;
  if (bpp == 4) {
    *out = Image(ow, oh);
    // The stride is that of the full source row, even when the scaler uses fewer columns, so that
    // each row starts at the right byte.
    if (!scaler.Scale(in.bgra.data(), in.width * 4u, out->bgra.data())) {
      *error = "scaler failed";
      return false;
    }
  } else {
    // Image keeps four bytes per pixel, so an RGB picture goes through tightly packed three-byte
    // buffers on both sides of the scaler.
    const std::vector<uint8_t> src = ToBgr24(in);
    std::vector<uint8_t> dst(static_cast<size_t>(ow) * oh * 3);
    if (!scaler.Scale(src.data(), in.width * 3u, dst.data())) {
      *error = "scaler failed";
      return false;
    }
    *out = FromBgr24(dst.data(), ow, oh);
  }
  // Both branches replace the whole Image, so the flag has to be carried over from the input
  // afterwards.
  out->hasAlpha = in.hasAlpha;
  return true;
}

int RunScale(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    std::printf(
        "usage: lumoconv scale WIDTHxHEIGHT IN.png OUT.png\n\n"
        "Resizes an RGB or RGBA PNG with the two-tap fixed-point scaler (3 or 4 bytes per\n"
        "pixel). The scaler works on sizes rounded down to multiples of 4, so both the\n"
        "source and the result are cut to multiples of 4 (at least 4 x 4). IN and OUT may be\n"
        "- (standard input/output).\n");
    return 0;
  }
  // argv[0] is the subcommand's name, so three operands make argc 4.
  if (argc != 4) return Fail("scale: expected WIDTHxHEIGHT IN.png OUT.png (see lumoconv scale --help)");
  int width = 0, height = 0;
  if (!ParseSize(argv[1], &width, &height))
    return Fail(std::string("scale: bad size '") + argv[1] + "' (expected WIDTHxHEIGHT, e.g. 640x360)");
  // A side of 1 to 3 would round down to 0 and leave an empty image.
  if (width < 4 || height < 4) return Fail(std::string("scale: size '") + argv[1] + "' is below 4x4");
  // Both output checks come before ReadPng, so a bad destination is reported before any input is
  // consumed.
  std::string problem = OutputFormatProblem("scale", argv[3], FileFormat::kPng);
  if (problem.empty()) problem = OutputConflict(argv[3], {argv[2]});
  if (!problem.empty()) return Fail(problem);
  Image in, out;
  std::string error;
  if (!ReadPng(argv[2], &in, &error)) return Fail(error);
  if (in.width < 4 || in.height < 4) return Fail(std::string(argv[2]) + ": image smaller than 4x4");
  if (!ScaleImage(in, width, height, &out, &error)) return Fail(std::string("scale: ") + error);
  if (!WritePng(argv[3], out, &error)) return Fail(error);
  // The note goes to stderr because standard output may be carrying the PNG.
  if (out.width != width || out.height != height)
    std::fprintf(stderr, "lumoconv: note: size rounded down to %dx%d\n", out.width, out.height);
  return 0;
}

void ScaleStage(DemoContext& demo) {
  Image up, down;
  std::string error;
  // All four sides are multiples of 4, so nothing is rounded and the labels below stay true. If
  // either resize fails, neither result is added.
  if (!ScaleImage(demo.scene(), 960, 540, &up, &error) || !ScaleImage(demo.scene(), 320, 180, &down, &error)) {
    demo.MarkFailed("scale: " + error);
    return;
  }
  demo.AddResult("01_scale_up", "CNewScale 640x360 -> 960x540", up);
  demo.AddResult("01_scale_down", "CNewScale 640x360 -> 320x180", down);
}

}  // namespace

LUMOCONV_COMMAND(scale, "scale", "resize a PNG with the two-tap scaler", RunScale);
LUMOCONV_DEMO_STAGE(scale, 10, "scaler", ScaleStage);

}  // namespace lumoconv
