// lumoconv denoise: temporal and spatial denoising of a Y4M stream, frame by
// frame with constant memory.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "denoise_pipeline.h"
#include "demo.h"
#include "file_format.h"
#include "image.h"
#include "lumoconv2/video_filter.h"
#include "output_file.h"
#include "scene.h"
#include "stream_progress.h"
#include "y4m.h"

namespace lumoconv {

namespace {

// Pumps the stream through one frame buffer: ReadFrame fills it, Push or Flush replaces its
// contents with a finished frame, WriteFrame sends it out. Both the command and the demo stage run
// through here; the demo turns showProgress off. Returns 0 on success and otherwise whatever Fail
// returns, which callers must treat as failure when it is not 0.
int DenoiseStream(const DenoiseOptions& options, const std::string& inPath, const std::string& outPath,
                  bool showProgress) {
  std::string error;
  Y4mReader reader;
  // The input is opened before the output because the writer needs the stream's header, and so
  // that a missing or malformed input is reported before the output is opened.
  if (!reader.Open(inPath, &error)) return Fail(error);
  const Y4mInfo& info = reader.info();
  Y4mWriter writer;
  if (!writer.Open(outPath, info, &error)) return Fail(error);
  // Sized once from the header, so a frame of this stream fits for the whole run and the loop
  // allocates no frame memory of its own.
  std::vector<uint8_t> frame(info.FrameBytes());
  DenoisePipeline pipeline(options);
  StreamProgress progress("denoise");
  int written = 0;
  for (;;) {
    const Y4mRead got = reader.ReadFrame(frame.data(), &error);
    if (got == Y4mRead::kEnd) break;
    if (got == Y4mRead::kError) {
      // Every good frame still comes out, the held-back one too: on a pipe the
      // reader gets them all before the failure (a file is not kept).
      std::string ignored;
      // The write error goes into a separate string because error still holds the reason the read
      // failed, and that is the one to report.
      if (pipeline.Flush(frame.data())) writer.WriteFrame(frame.data(), &ignored);
      return Fail(error);
    }
    // False means that no frame is ready yet, as when the temporal filter holds back the first
    // one. After a true return the buffer holds the frame to write, which may be the one before
    // the frame just read, so written counts output frames and can lag behind the input by one.
    if (pipeline.Push(frame.data(), info.width, info.height)) {
      if (!writer.WriteFrame(frame.data(), &error)) return Fail(error);
      ++written;
      if (showProgress) progress.Frame(written, false);
    }
  }
  // Has to run after the last Push and before Close: with the temporal filter on, 16 input frames
  // give 15 from Push and the last one here. An empty stream must give false, or a frame that was
  // never read would be written.
  if (pipeline.Flush(frame.data())) {
    if (!writer.WriteFrame(frame.data(), &error)) return Fail(error);
    ++written;
  }
  if (showProgress && written > 0) progress.Frame(written, true);
  // Close can still fail after every WriteFrame has succeeded, so the command reports success only
  // once it returns true.
  if (!writer.Close(&error)) return Fail(error);
  return 0;
}

// Parses and checks the whole command line before DenoiseStream touches a file, so a usage error
// leaves an existing output as it was. Options and paths may be mixed in any order, and a repeated
// --strength overrides the earlier one.
int RunDenoise(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    std::printf(
        "usage: lumoconv denoise [--temporal] [--spatial] [--no-motion] [--strength auto|SIGMA]\n"
        "                        IN.y4m OUT.y4m\n\n"
        "Removes noise from a 4:2:0 Y4M video (\"-\" = standard input/output), frame by\n"
        "frame in constant memory. Without --temporal or --spatial both filters run:\n"
        "first the spatial 3x3 filter on each frame, then the motion-compensated\n"
        "temporal filter, which blends 8x8 blocks with the previous (filtered) and\n"
        "the next frame. The temporal filter emits each frame one frame late; at the\n"
        "end of the stream the last frame is filtered against a repeat of itself, so\n"
        "every input frame is written exactly once, in order. --no-motion turns the\n"
        "motion search off (blocks are blended in place). Partial blocks at the right\n"
        "and bottom edges pass through the temporal filter unchanged. A progress line\n"
        "is shown on stderr when it is a terminal. A stream without frames gives a\n"
        "stream without frames. When a frame is damaged, the frames before it are\n"
        "written to standard output and the command fails; a file output is not\n"
        "kept.\n\n"
        "--strength SIGMA sets the noise level to remove (standard deviation in 8-bit\n"
        "levels, > 0): thresholds, blend weights and the motion search follow it, and\n"
        "every block of the frame is filtered. --strength auto estimates the level from\n"
        "the video and follows it as it changes; a scene cut is not blended across.\n"
        "Without --strength (or with 0) the fixed-threshold filter runs.\n");
    return 0;
  }
  DenoiseOptions options;
  bool temporal = false, spatial = false;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--temporal") temporal = true;
    else if (arg == "--spatial") spatial = true;
    else if (arg == "--no-motion") options.motion = false;
    else if (arg == "--strength") {
      if (i + 1 >= argc) return Fail("denoise: --strength needs auto or a noise level");
      // Takes the next argument whatever it looks like, so "--strength -3" is rejected by the
      // range test as a bad level, not as an unknown option.
      const std::string value = argv[++i];
      char* end = nullptr;
      const double sigma = value == "auto" ? -1.0 : std::strtod(value.c_str(), &end);
      // The "auto" branch must stay first: strtod is not called for that word, so end is still
      // null and the next test would dereference it. For numbers, end equal to the start means
      // nothing was parsed ("abc" or an empty value), and a leftover character catches "5x". The
      // range is written as a negated "inside" test so that NaN, which fails every comparison, is
      // rejected too; infinity fails the upper bound.
      if (value == "auto") options.strength = LC2_STRENGTH_AUTO;
      else if (end == value.c_str() || *end != '\0' || !(sigma >= 0.0 && sigma <= 100.0))
        return Fail("denoise: --strength must be auto or a noise level from 0 to 100, not '" + value + "'");
      else options.strength = static_cast<float>(sigma);
    }
    else if (arg.size() > 1 && arg[0] == '-') return Fail("denoise: unknown option '" + arg + "'");
    else positional.push_back(arg);
  }
  if (positional.size() != 2) return Fail("denoise: expected IN.y4m OUT.y4m (see lumoconv denoise --help)");
  // The second check runs only if the first found nothing, so its result cannot overwrite an
  // earlier message.
  std::string problem = OutputFormatProblem("denoise", positional[1], FileFormat::kY4m);
  if (problem.empty()) problem = OutputConflict(positional[1], {positional[0]});
  if (!problem.empty()) return Fail(problem);
  // Naming one filter has to switch the other one off, so both fields are assigned together. With
  // neither option the defaults stay, and giving both options selects both filters.
  if (temporal || spatial) {
    options.temporal = temporal;
    options.spatial = spatial;
  }
  return DenoiseStream(options, positional[0], positional[1], true);
}

// --- Demo: a synthetic noisy clip, denoised through the command's own path ---

constexpr int kDemoW = 320, kDemoH = 192, kDemoFrames = 16;

// Clean frame t: a gradient with a bright disc moving right and a dark bar
// moving left and down; chroma carries two flat colours.
std::vector<uint8_t> CleanFrame(int t) {
  // 4:2:0 layout: a full-size luma plane followed by two chroma planes of a quarter of its size
  // each, hence the factor 3/2. For 320x192 that is 61440 + 15360 + 15360 bytes.
  std::vector<uint8_t> f(static_cast<std::size_t>(kDemoW) * kDemoH * 3 / 2);
  const std::size_t luma = static_cast<std::size_t>(kDemoW) * kDemoH;
  for (int y = 0; y < kDemoH; ++y)
    for (int x = 0; x < kDemoW; ++x) {
      // The gradient runs from 50 at the top left to 50 + 510 / 4 = 177 at the bottom right, which
      // keeps it apart from both the disc (210) and the bar (25).
      int v = 50 + (x + y) / 4;
      const int dx = x - (60 + 5 * t), dy = y - 80;
      if (dx * dx + dy * dy < 32 * 32) v = 210;
      // Tested after the disc, so the bar would win where they meet. At t = 0 it covers x 231..279
      // and y 21..59; each frame shifts it 3 pixels left and 2 down, while the disc moves 5 to the
      // right, so a motion search meets different directions in one frame.
      if (x > 230 - 3 * t && x < 280 - 3 * t && y > 20 + 2 * t && y < 60 + 2 * t) v = 25;
      f[static_cast<std::size_t>(y) * kDemoW + x] = static_cast<uint8_t>(v);
    }
  for (std::size_t i = 0; i < luma / 4; ++i) {
    // Chroma rows are kDemoW / 2 = 160 samples long. The first plane rises with the column from
    // 110 to 119, the second falls with the row from 150 to 139.
    f[luma + i] = static_cast<uint8_t>(110 + (i % (kDemoW / 2)) / 16);
    f[luma + luma / 4 + i] = static_cast<uint8_t>(150 - (i / (kDemoW / 2)) / 8);
  }
  return f;
}

// Covers the whole buffer, chroma included. Byte index and frame number both go into the hash, so
// that the pattern is not simply repeated from frame to frame, which a temporal filter could not
// tell from picture detail.
void AddNoise(std::vector<uint8_t>& f, int t) {
  for (std::size_t i = 0; i < f.size(); ++i) {
    const uint32_t a = HashNoise(static_cast<uint32_t>(i), static_cast<uint32_t>(t), 1u);
    // Sum of three values in -4..4: roughly Gaussian, sigma about 4.
    const int n = static_cast<int>(a % 9) + static_cast<int>((a >> 8) % 9) + static_cast<int>((a >> 16) % 9) - 12;
    // The sum has to be formed as an int and clamped, since a byte would wrap around. n spans
    // -12..12 and the clean frames stay within 25..210, so the demo itself never reaches the
    // clamp.
    const int v = f[i] + n;
    f[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
  }
}

// Reads only the first kDemoW * kDemoH bytes, the luma plane, so chroma errors do not count. If
// every sample is off by 4, se is 16 * n and the result is 10 * log10(65025 / 16), about 36.1 dB.
// Identical planes would divide by zero and give 99 instead. The result cannot be negative, which
// leaves negative values free as FilteredPsnr's failure mark.
double LumaPsnr(const uint8_t* a, const uint8_t* b) {
  const std::size_t n = static_cast<std::size_t>(kDemoW) * kDemoH;
  double se = 0;
  for (std::size_t i = 0; i < n; ++i) se += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  return se > 0 ? 10 * std::log10(255.0 * 255.0 * n / se) : 99.0;
}

// Repeats each luma byte in the three colour channels and makes the pixel opaque. The plane must
// be kDemoW by kDemoH with no row padding.
Image GreyImage(const uint8_t* luma) {
  Image image(kDemoW, kDemoH);
  for (int y = 0; y < kDemoH; ++y)
    for (int x = 0; x < kDemoW; ++x) {
      uint8_t* p = image.Pixel(x, y);
      p[0] = p[1] = p[2] = luma[static_cast<std::size_t>(y) * kDemoW + x];
      p[3] = 255;
    }
  return image;
}

// Denoises the clip at inPath through the command's path into outPath and
// returns the mean luma PSNR of the result against the clean frames, or a
// negative value (with *error) on failure; keeps frame `shown` as an image.
double FilteredPsnr(const DenoiseOptions& options, const std::string& inPath, const std::string& outPath,
                    const std::vector<std::vector<uint8_t>>& clean, int shown, Image* shownImage,
                    std::string* error) {
  if (DenoiseStream(options, inPath, outPath, false) != 0) {
    *error = "denoise: filtering the demo clip failed";
    return -1;
  }
  // The result is read back from the written file, so the measurement covers the Y4M writer as
  // well as the filters.
  Y4mReader reader;
  if (!reader.Open(outPath, error)) return -1;
  std::vector<uint8_t> frame(reader.info().FrameBytes());
  double psnr = 0;
  int frames = 0;
  while (reader.ReadFrame(frame.data(), error) == Y4mRead::kFrame) {
    if (frames == static_cast<int>(clean.size())) break;
    psnr += LumaPsnr(clean[frames].data(), frame.data());
    if (frames == shown) *shownImage = GreyImage(frame.data());
    ++frames;
  }
  if (frames != static_cast<int>(clean.size()) || reader.ReadFrame(frame.data(), error) != Y4mRead::kEnd) {
    *error = "denoise: the output does not have exactly one frame per input frame";
    return -1;
  }
  return psnr / frames;
}

// Writes a noisy clip, filters it in three configurations and compares each result with the clean
// frames kept in memory. It fails if a run fails or if both filters together gain no more than 1
// dB over the noisy input.
void DenoiseStage(DemoContext& demo) {
  const std::string inPath = demo.outDir() + "/90_denoise_noisy.y4m";
  const std::string outPath = demo.outDir() + "/90_denoise_filtered.y4m";
  Y4mInfo info;
  info.width = kDemoW;
  info.height = kDemoH;
  std::string error;
  std::vector<std::vector<uint8_t>> clean;
  const int shown = kDemoFrames / 2;
  Image noisyShown;
  double before = 0;
  {
    Y4mWriter writer;
    if (!writer.Open(inPath, info, &error)) return demo.MarkFailed(error);
    for (int t = 0; t < kDemoFrames; ++t) {
      clean.push_back(CleanFrame(t));
      std::vector<uint8_t> noisy = clean.back();
      AddNoise(noisy, t);
      // Dividing each term by the frame count makes before a mean over the clip, directly
      // comparable with FilteredPsnr's result.
      before += LumaPsnr(clean.back().data(), noisy.data()) / kDemoFrames;
      if (t == shown) noisyShown = GreyImage(noisy.data());
      if (!writer.WriteFrame(noisy.data(), &error)) return demo.MarkFailed(error);
    }
    if (!writer.Close(&error)) return demo.MarkFailed(error);
  }
  DenoiseOptions temporalOnly, spatialOnly;
  temporalOnly.spatial = false;
  spatialOnly.temporal = false;
  Image both, unusedT, unusedS;
  const double psnrBoth = FilteredPsnr(DenoiseOptions{}, inPath, outPath, clean, shown, &both, &error);
  // A failed run makes the later ones -1 without starting them, so error keeps the first failure's
  // message and testing psnrS alone covers all three. The ".t" and ".s" names work because
  // DenoiseStream is called directly, without RunDenoise's check of the output name.
  const double psnrT = psnrBoth < 0 ? -1 : FilteredPsnr(temporalOnly, inPath, outPath + ".t", clean, shown, &unusedT, &error);
  const double psnrS = psnrT < 0 ? -1 : FilteredPsnr(spatialOnly, inPath, outPath + ".s", clean, shown, &unusedS, &error);
  // Only the result of both filters is kept. The removal comes before the failure test so that the
  // scratch files go in either case; std::remove on a file that was never created just returns an
  // error.
  std::remove((outPath + ".t").c_str());
  std::remove((outPath + ".s").c_str());
  if (psnrS < 0) return demo.MarkFailed(error);
  char line[200];
  std::snprintf(line, sizeof line,
                "denoise: %d frames %dx%d, luma PSNR vs clean: noisy %.2f dB, temporal %.2f dB, "
                "spatial %.2f dB, both %.2f dB",
                kDemoFrames, kDemoW, kDemoH, before, psnrT, psnrS, psnrBoth);
  demo.Note(line);
  demo.AddResult("90_denoise_clean", "denoise: clean frame", GreyImage(clean[shown].data()));
  demo.AddResult("90_denoise_noisy", "denoise: noisy input", noisyShown);
  demo.AddResult("90_denoise_filtered", "denoise: temporal + spatial", both);
  if (psnrBoth <= before + 1.0) demo.MarkFailed("denoise: PSNR did not improve");
}

}  // namespace

LUMOCONV_COMMAND(denoise, "denoise", "temporal and spatial denoising of a Y4M video", RunDenoise);
// The 90 matches the prefix of the stage's file and result names.
LUMOCONV_DEMO_STAGE(denoise, 90, "denoiser", DenoiseStage);

}  // namespace lumoconv
