// lumoconv effect: one filter type of the effect engine applied to a PNG or to
// every frame of a Y4M stream.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "demo.h"
#include "effect_registry.h"
#include "file_format.h"
#include "frame_colour.h"
#include "image.h"
#include "lumoconv2/dfs_filter.h"
#include "mask_textures.h"
#include "output_file.h"
#include "stream_progress.h"
#include "y4m.h"

namespace lumoconv {
namespace {

// Gives "no masks", "1 mask" or "2 masks", for the effect list and for the message about a wrong
// mask count.
std::string MaskWords(int n) {
  if (n == 0) return "no masks";
  return std::to_string(n) + (n == 1 ? " mask" : " masks");
}

void PrintList() {
  for (const Effect& e : AvailableEffects()) {
    const int n = MaskCountOf(e.type);
    std::printf("  %-22s type %2d, %-8s %s\n", e.name, static_cast<int>(e.type), MaskWords(n).c_str(), e.summary);
  }
}

// Accepts a whole string that is one finite number within -360..360, both ends included. *degrees
// is written only on success, so the caller's default survives a bad value.
bool ParseDegrees(const std::string& text, double* degrees) {
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // The empty string needs its own test because end then points at the terminator, as it does
  // after a complete parse. Text without a number, such as "abc", leaves end at its first
  // character and fails the second test. NaN has to be caught by isfinite, since both range
  // comparisons are false for it.
  if (text.empty() || *end || errno == ERANGE || !std::isfinite(v) || v < -360.0 || v > 360.0) return false;
  *degrees = v;
  return true;
}

// Every frame through RGB32 (the colour-accurate conversions in the stream's
// range and assumed matrix) and the engine; one frame in memory at a time.
int EffectVideo(EffectRunner& runner, const Effect& effect, const std::vector<Image>& userMasks,
                const MaskOptions& options, CpuFeatureFlags flags, const std::string& inPath,
                const std::string& outPath) {
  std::string error;
  Y4mReader reader;
  if (!reader.Open(inPath, &error)) return Fail(error);
  const Y4mInfo& info = reader.info();
  // The size limit also holds for masks given by the user, not just for generated ones.
  const int needed = MaskCountOf(effect.type);
  if (needed > 0 && (info.width < 4 || info.height < 4))
    return Fail(inPath + ": frames below 4x4, too small for masks");
  // RunEffect has already checked the count, so userMasks is either empty or exactly what the
  // effect takes. Generated masks are made here because their size comes from the stream's header.
  // For an effect without masks the empty list is passed on.
  const std::vector<Image> masks =
      userMasks.empty() && needed > 0 ? DefaultMasks(effect.type, info.width, info.height, options) : userMasks;
  // Started once for the stream, with Apply then called per frame. The output is opened only
  // afterwards, so an effect that cannot start does not touch an existing file.
  if (!runner.Start(effect, masks, flags, &error)) return Fail("effect: " + error);
  Y4mWriter writer;
  if (!writer.Open(outPath, info, &error)) return Fail(error);
  std::vector<uint8_t> frame(info.FrameBytes());
  const LC2Colour colour = StreamColour(info);
  Image rgb;
  StreamProgress progress("effect");
  int frames = 0;
  for (;;) {
    const Y4mRead got = reader.ReadFrame(frame.data(), &error);
    if (got == Y4mRead::kEnd) break;
    if (got == Y4mRead::kError) return Fail(error);
    // The three steps run in order and stop at the first failure, whose message is in error. rgb
    // is filtered in place and converted back into the buffer the frame was read into, so the
    // input frame is gone afterwards. The same colour value is used in both directions; different
    // ones would shift the colours even where the effect changes nothing.
    if (!AccurateFrameToImage(frame.data(), info.width, info.height, colour, &rgb, &error) ||
        !runner.Apply(&rgb, &error) || !AccurateImageToFrame(rgb, colour, frame.data(), &error))
      return Fail("effect: " + error);
    if (!writer.WriteFrame(frame.data(), &error)) return Fail(error);
    progress.Frame(++frames, false);
  }
  // Closes the progress line with the final count; a stream without frames never started one.
  if (frames > 0) progress.Frame(frames, true);
  if (!writer.Close(&error)) return Fail(error);
  return 0;
}

// Settles every question about names, counts and formats before it decodes an image, then hands a
// video to EffectVideo or treats a PNG itself. The output is written last on the PNG path, so an
// earlier failure leaves it alone.
int RunEffect(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    std::printf(
        "usage: lumoconv effect NAME IN OUT [--mask M.png]... [--variant plain|mmx|sse|sse2]\n"
        "                       [--hue DEG] [--keep-kernel-alpha]\n"
        "       lumoconv effect --list\n\n"
        "Applies one effect of the filter engine to a PNG (IN.png -> OUT.png) or to every\n"
        "frame of a 4:2:0 Y4M video (IN.y4m -> OUT.y4m). \"-\" is standard input or output\n"
        "(either format; the output's is the input's). Video frames go through RGB32 and\n"
        "back with the colour-accurate conversions (LC2ConvertFrame) in the stream's range\n"
        "(XCOLORRANGE, kept in the output) and matrix (Y4M carries none: BT.709 above 576\n"
        "lines, BT.601 below), one frame in memory at a time, with a progress line on\n"
        "stderr when it is a terminal.\n\n"
        "  --mask     a mask image; give as many as the effect takes. All masks have one size\n"
        "             of at least 64x64; the engine fits them to the frame. Without --mask the\n"
        "             effect's own generated masks are used.\n"
        "  --variant  the kernel variant (default: what this processor selects, %s);\n"
        "             variants may differ in their bytes.\n"
        "  --hue      hue-colorize's colour in degrees, -360..360 (0 red, 120 green, 240 blue;\n"
        "             default 32, sepia); only with the generated masks.\n"
        "  --keep-kernel-alpha  on an RGBA PNG, keep the alpha bytes the kernel wrote\n"
        "             (by default the input's transparency is written back). Images without\n"
        "             alpha stay without.\n\nEffects:\n",
        VariantNameOf(DetectCpuFeatures()));
    PrintList();
    return 0;
  }
  // Recognised only as the sole argument; next to others, --list falls through to the parser and
  // is refused as an unknown option.
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    PrintList();
    return 0;
  }
  std::vector<std::string> positional, maskPaths;
  // Starts with what the processor offers; --variant replaces the whole set.
  CpuFeatureFlags flags = DetectCpuFeatures();
  MaskOptions options;
  bool haveHue = false, keepKernelAlpha = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // These three share the missing-value check. --mask and --hue leave with continue, so whatever
    // reaches the end of the block is --variant.
    if (arg == "--mask" || arg == "--variant" || arg == "--hue") {
      if (i + 1 >= argc) return Fail("effect: " + arg + " needs a value");
      const std::string value = argv[++i];
      if (arg == "--mask") {
        maskPaths.push_back(value);
        continue;
      }
      if (arg == "--hue") {
        if (!ParseDegrees(value, &options.hueDegrees))
          return Fail("effect: bad hue '" + value + "' (degrees, -360..360)");
        haveHue = true;
        continue;
      }
      if (!VariantByName(value, &flags))
        return Fail("effect: unknown variant '" + value + "' (plain, mmx, sse or sse2)");
    } else if (arg == "--keep-kernel-alpha") {
      // A lone "-" is one character long, so the size test below lets it through as a path for
      // standard input or output.
      keepKernelAlpha = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Fail("effect: unknown option '" + arg + "'");
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 3) return Fail("effect: expected NAME IN OUT (see lumoconv effect --help)");
  const Effect* effect = FindEffect(positional[0]);
  // A type that is listed but not available gets the same answer as a misspelt name.
  if (!effect || !IsTypeAvailable(effect->type))
    return Fail("effect: unknown effect '" + positional[0] + "' (lumoconv effect --list)");
  const int needed = MaskCountOf(effect->type);
  // No masks at all means generated ones; otherwise the count must match exactly, so one mask for
  // an effect that takes two is an error and is not topped up. It also refuses masks for effects
  // that take none.
  if (!maskPaths.empty() && static_cast<int>(maskPaths.size()) != needed)
    return Fail("effect: " + std::string(effect->name) + " takes " + MaskWords(needed) + ", got " +
                std::to_string(maskPaths.size()));
  // The hue is used only by DefaultMasks, so with the user's own masks or another effect it would
  // be silently ignored; the command fails instead.
  if (haveHue && (effect->type != DFS::FT_HueColorize || !maskPaths.empty()))
    return Fail("effect: --hue sets the colour of hue-colorize's generated masks");
  const std::string& inPath = positional[1];
  const std::string& outPath = positional[2];
  // Masks count as inputs too, so the output path is checked against them as well as against the
  // picture.
  std::vector<std::string> inputs = maskPaths;
  inputs.insert(inputs.begin(), inPath);
  std::string problem = OutputConflict(outPath, inputs);
  if (!problem.empty()) return Fail(problem);
  // Standard input has no name to judge by, so its format is found another way. The format then
  // decides both the processing path and what the output name must match: a PNG cannot become a
  // Y4M file or the reverse.
  const FileFormat format = inPath == "-" ? FormatOfStdin() : FormatOfName(inPath);
  if (format != FileFormat::kPng && format != FileFormat::kY4m)
    return Fail(inPath + ": expected a .png or .y4m file (or - for standard input)");
  problem = OutputFormatProblem("effect", outPath, format);
  if (!problem.empty()) return Fail(problem);

  std::string error;
  std::vector<Image> masks;
  for (const std::string& path : maskPaths) {
    Image m;
    if (!ReadPng(path, &m, &error)) return Fail(error);
    if (m.width < 64 || m.height < 64) return Fail(path + ": mask below 64x64");
    // Comparing with the first mask is enough to make all sizes equal, since each one was checked
    // before it was added.
    if (!masks.empty() && (m.width != masks[0].width || m.height != masks[0].height))
      return Fail(path + ": mask size differs from the first mask's");
    masks.push_back(std::move(m));
  }
  EffectRunner runner;
  if (format == FileFormat::kY4m) return EffectVideo(runner, *effect, masks, options, flags, inPath, outPath);

  Image image;
  if (!ReadPng(inPath, &image, &error)) return Fail(error);
  if (needed > 0 && (image.width < 4 || image.height < 4))
    return Fail(inPath + ": image below 4x4, too small for masks");
  if (masks.empty() && needed > 0) masks = DefaultMasks(effect->type, image.width, image.height, options);
  // Apply overwrites image, so the original alpha must be saved before it runs. When it will not
  // be restored, an empty Image avoids copying the pixels.
  const Image input = image.hasAlpha && !keepKernelAlpha ? image : Image();
  if (!runner.Start(*effect, masks, flags, &error) || !runner.Apply(&image, &error))
    return Fail("effect: " + error);
  // Must repeat the condition under which input was filled, because otherwise input is empty and
  // has no alpha to give back. This relies on Apply leaving hasAlpha as it was.
  if (image.hasAlpha && !keepKernelAlpha) RestoreAlpha(input, &image);
  if (!WritePng(outPath, image, &error)) return Fail(error);
  return 0;
}

// Every available effect on the demo scene with its generated masks, in the
// variant this processor selects; where the plain variant gives other bytes
// it is shown too.
void EffectsStage(DemoContext& demo) {
  const CpuFeatureFlags flags = DetectCpuFeatures();
  for (const Effect& e : AvailableEffects()) {
    const Image& scene = demo.scene();
    const std::vector<Image> masks = DefaultMasks(e.type, scene.width, scene.height);
    // Two separate copies, because ApplyEffect works in place and both variants have to start from
    // the same scene.
    Image out = scene, plain = scene;
    std::string error;
    // Flags of 0 select the plain variant. A failing effect is marked and skipped, so the
    // remaining ones are still shown.
    if (!ApplyEffect(e, masks, flags, &out, &error) || !ApplyEffect(e, masks, 0, &plain, &error)) {
      demo.MarkFailed(std::string("effect ") + e.name + ": " + error);
      continue;
    }
    const std::string base = "20_effect_" + std::to_string(static_cast<int>(e.type)) + "_" + e.name;
    const bool warp = e.type >= DFS::FT_FishEye;  // no kernel variants
    demo.AddResult(base, warp ? std::string(e.name) : std::string(e.name) + " (" + VariantNameOf(flags) + ")", out);
    // Compares the full pixel buffers, so a single differing byte adds the second picture. On a
    // processor whose own selection is plain, both runs use the same flags.
    if (plain.bgra != out.bgra) demo.AddResult(base + "_plain", std::string(e.name) + " (plain)", plain);
  }
}

}  // namespace

LUMOCONV_COMMAND(effect, "effect", "apply an effect of the filter engine to a PNG or a Y4M video", RunEffect);
LUMOCONV_DEMO_STAGE(effects, 20, "effects", EffectsStage);

}  // namespace lumoconv
