// The tool's looks: its generated default masks do what each look needs on a
// photograph, `lumoconv effect` keeps a picture's transparency, and it runs on
// Y4M streams (read back here, and by ffmpeg where it is installed).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "effect_registry.h"
#include "image.h"
#include "lumoconv2/dfs_filter.h"
#include "mask_textures.h"
#include "tool_fixtures.h"
#include "y4m.h"

namespace lumoconv {
namespace {

namespace fs = std::filesystem;

int RunTool(const std::string& args, const fs::path& dir) { return test::RunTool(args, dir / "stderr.txt").status; }

int Luma(const uint8_t* bgr) { return (29 * bgr[0] + 150 * bgr[1] + 77 * bgr[2]) >> 8; }

Image Grey(int width, int height, uint8_t level) {
  Image image(width, height);
  for (std::size_t i = 0; i < image.bgra.size(); ++i) image.bgra[i] = i % 4 == 3 ? 255 : level;
  return image;
}

Image WithDefaultMasks(DFS::FilterType type, Image image, const MaskOptions& options = {}) {
  const Effect* effect = nullptr;
  for (const Effect& e : Effects())  // the registry outlives the pointer
    if (e.type == type) effect = &e;
  EXPECT_NE(effect, nullptr);
  if (!effect) return image;
  std::string error;
  EXPECT_TRUE(ApplyEffect(*effect, DefaultMasks(type, image.width, image.height, options), DetectCpuFeatures(),
                          &image, &error))
      << error;
  return image;
}

TEST(DefaultMasks, EveryLookGetsTheMasksTheEngineRequires) {
  for (const Effect& e : AvailableEffects()) {
    for (const auto& size : {std::pair{20, 30}, std::pair{321, 97}}) {
      const std::vector<Image> masks = DefaultMasks(e.type, size.first, size.second);
      ASSERT_EQ(static_cast<int>(masks.size()), MaskCountOf(e.type)) << e.name;
      for (const Image& m : masks) {
        EXPECT_EQ(m.width, std::max(64, size.first)) << e.name;
        EXPECT_EQ(m.height, std::max(64, size.second)) << e.name;
        EXPECT_EQ(m.bgra.size(), std::size_t(m.width) * m.height * 4) << e.name;
      }
    }
  }
}

// Hue in degrees of B, G, R (the usual hexagon formula), independent of the tool.
double HueOf(const uint8_t* p) {
  const double b = p[0], g = p[1], r = p[2];
  const double mx = std::max({b, g, r}), mn = std::min({b, g, r}), d = mx - mn;
  if (d == 0) return -1;
  double h = mx == r ? std::fmod((g - b) / d + 6.0, 6.0) : mx == g ? (b - r) / d + 2.0 : (r - g) / d + 4.0;
  return h * 60.0;
}

TEST(DefaultMasks, HueColouriseTurnsEveryPixelToTheChosenHue) {
  // A grey ramp takes the mask's hue wherever it is not black; the default is
  // a sepia (orange, between red and yellow).
  Image ramp(128, 64);
  for (int y = 0; y < ramp.height; ++y)
    for (int x = 0; x < ramp.width; ++x) {
      uint8_t* p = ramp.Pixel(x, y);
      p[0] = p[1] = p[2] = static_cast<uint8_t>(40 + x);
      p[3] = 255;
    }
  for (double hue : {32.0, 120.0, 200.0, -90.0}) {
    MaskOptions options;
    options.hueDegrees = hue;
    const Image out = WithDefaultMasks(DFS::FT_HueColorize, ramp, options);
    const double want = std::fmod(hue + 360.0, 360.0);
    for (int x = 8; x < ramp.width; x += 7) {
      const double got = HueOf(out.Pixel(x, ramp.height / 2));
      EXPECT_LT(std::fabs(std::remainder(got - want, 360.0)), 6.0) << "hue " << hue << " at x " << x;
    }
  }
  // The overlay layer darkens toward the corners.
  const Image flat = WithDefaultMasks(DFS::FT_HueColorize, Grey(160, 90, 200));
  EXPECT_GT(Luma(flat.Pixel(80, 45)), Luma(flat.Pixel(1, 1)) + 40);
}

// 4 x 4 block averages of the luma along one band of rows.
std::vector<double> BlockLumas(const Image& image, int y0) {
  std::vector<double> blocks;
  for (int bx = 0; bx < image.width / 4; ++bx) {
    double sum = 0;
    for (int y = y0; y < y0 + 4; ++y)
      for (int x = bx * 4; x < bx * 4 + 4; ++x) sum += Luma(image.Pixel(x, y));
    blocks.push_back(sum / 16);
  }
  return blocks;
}

// The share of values inside the middle 80 % of their span: for a rising
// response to a gradient, how much of the input the output's mid-tones take.
double MidToneShare(const std::vector<double>& values) {
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  const double a = *lo + 0.1 * (*hi - *lo), b = *lo + 0.9 * (*hi - *lo);
  return static_cast<double>(std::count_if(values.begin(), values.end(), [&](double v) { return v >= a && v <= b; })) /
         values.size();
}

TEST(DefaultMasks, ToneRampKeepsTheTonalRangeOfAGradient) {
  // Any flat mask maps one octave of red onto the whole ramp, so most of a
  // grey gradient lands on one colour; the default mask must spread the
  // gradient over the ramp, rising with the input.
  Image gradient(512, 64);
  for (int y = 0; y < gradient.height; ++y)
    for (int x = 0; x < gradient.width; ++x) {
      uint8_t* p = gradient.Pixel(x, y);
      p[0] = p[1] = p[2] = static_cast<uint8_t>(x / 2);
      p[3] = 255;
    }
  const std::vector<double> blocks = BlockLumas(WithDefaultMasks(DFS::FT_ToneRamp, gradient), 24);
  for (std::size_t i = 4; i < blocks.size(); ++i) EXPECT_GE(blocks[i] + 3, blocks[i - 4]) << "block " << i;
  EXPECT_GT(blocks.back() - blocks.front(), 180);
  EXPECT_GT(MidToneShare(blocks), 0.3);

  // The same measure on a flat white mask: the mid-tones get a sliver.
  Image flat = gradient;
  std::string error;
  const Effect* toneRamp = FindEffect("tone-ramp");
  ASSERT_NE(toneRamp, nullptr);
  ASSERT_TRUE(ApplyEffect(*toneRamp, {Grey(64, 64, 255)}, DetectCpuFeatures(), &flat, &error)) << error;
  EXPECT_LT(MidToneShare(BlockLumas(flat, 24)), 0.15);
}

TEST(DefaultMasks, CurveDarkenDarkensTowardTheCornersWithoutACast) {
  // The look's curve lifts mid-grey to near white; the vignette must darken
  // well inside the corners (three quarters of the way out), not leave a
  // light ring, and the middle stays near neutral.
  const Image out = WithDefaultMasks(DFS::FT_CurveDarken, Grey(320, 200, 170));
  const uint8_t* centre = out.Pixel(160, 100);
  EXPECT_LT(Luma(out.Pixel(160 - 120, 100 - 75)) * 4, Luma(centre) * 3);
  EXPECT_LT(Luma(out.Pixel(1, 1)) * 3, Luma(centre));
  EXPECT_LE(std::max({centre[0], centre[1], centre[2]}) - std::min({centre[0], centre[1], centre[2]}), 48);
}

TEST(DefaultMasks, SketchesKeepFlatAreasAsLightPaper) {
  // A flat light frame has no edges to draw: both sketches leave light paper
  // (not grey and not the picture's tones) in the interior.
  for (DFS::FilterType type : {DFS::FT_GraySketch, DFS::FT_ColorSketch}) {
    const Image out = WithDefaultMasks(type, Grey(160, 120, 215));
    double sum = 0;
    for (int y = 40; y < 80; ++y)
      for (int x = 60; x < 100; ++x) sum += Luma(out.Pixel(x, y));
    EXPECT_GT(sum / 1600, 180) << static_cast<int>(type);
  }
}

// ---- lumoconv effect on RGBA PNGs and on Y4M.

TEST(ToolEffect, TransparencyIsWrittenBackUnlessTheKernelsAlphaIsAsked) {
  if (!fs::exists(test::ToolPath())) GTEST_SKIP() << "tool not built";
  const fs::path dir = test::FreshDir("looks-alpha");
  Image rgba(80, 72);
  rgba.hasAlpha = true;
  for (int y = 0; y < rgba.height; ++y)
    for (int x = 0; x < rgba.width; ++x) {
      uint8_t* p = rgba.Pixel(x, y);
      p[0] = static_cast<uint8_t>(3 * x), p[1] = static_cast<uint8_t>(3 * y), p[2] = 150;
      p[3] = static_cast<uint8_t>((x * 7 + y) % 256);
    }
  Image rgb = rgba;
  rgb.hasAlpha = false;
  std::string error;
  ASSERT_TRUE(WritePng((dir / "rgba.png").string(), rgba, &error)) << error;
  ASSERT_TRUE(WritePng((dir / "rgb.png").string(), rgb, &error)) << error;
  // tone-ramp's SSE2 kernel sets byte 3 to 255, its plain kernel keeps it.
  const struct {
    const char* args;
    bool keepsInputAlpha;
  } cases[] = {{"--variant sse2", true}, {"--variant plain", true}, {"--variant sse2 --keep-kernel-alpha", false}};
  for (const auto& c : cases) {
    const fs::path out = dir / "out.png";
    fs::remove(out);
    ASSERT_EQ(RunTool("effect tone-ramp " + (dir / "rgba.png").string() + " " + out.string() + " " + c.args, dir), 0);
    Image got;
    ASSERT_TRUE(ReadPng(out.string(), &got, &error)) << error;
    ASSERT_TRUE(got.hasAlpha) << c.args;
    int same = 0, opaque = 0;
    for (std::size_t i = 3; i < got.bgra.size(); i += 4) {
      same += got.bgra[i] == rgba.bgra[i];
      opaque += got.bgra[i] == 255;
    }
    const int n = rgba.width * rgba.height;
    if (c.keepsInputAlpha) EXPECT_EQ(same, n) << c.args;
    else EXPECT_EQ(opaque, n) << c.args;
  }
  const fs::path out = dir / "out_rgb.png";
  ASSERT_EQ(RunTool("effect tone-ramp " + (dir / "rgb.png").string() + " " + out.string(), dir), 0);
  Image got;
  ASSERT_TRUE(ReadPng(out.string(), &got, &error)) << error;
  EXPECT_FALSE(got.hasAlpha) << "an image without alpha stays without";
}

// Frames with strong colour in both chroma planes: gray-sketch must leave
// every frame grey (chroma at 128), so each one went through the effect.
void WriteColourStream(const fs::path& path, int frames, int width, int height) {
  Y4mInfo info;
  info.width = width;
  info.height = height;
  info.fpsNum = 30000;
  info.fpsDen = 1001;
  Y4mWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(path.string(), info, &error)) << error;
  std::vector<uint8_t> frame(info.FrameBytes());
  for (int f = 0; f < frames; ++f) {
    for (std::size_t i = 0; i < frame.size(); ++i)
      frame[i] = i < info.LumaBytes() ? static_cast<uint8_t>(40 + (i * 3 + f * 11) % 180)
                                      : static_cast<uint8_t>(i < info.LumaBytes() + info.ChromaBytes() ? 60 : 200);
    ASSERT_TRUE(writer.WriteFrame(frame.data(), &error)) << error;
  }
  ASSERT_TRUE(writer.Close(&error)) << error;
}

int MaxChromaOffset(const std::vector<uint8_t>& frame, const Y4mInfo& info) {
  int worst = 0;
  for (std::size_t i = info.LumaBytes(); i < info.FrameBytes(); ++i) worst = std::max(worst, std::abs(frame[i] - 128));
  return worst;
}

TEST(ToolEffect, Y4mStreamsKeepTheirFramesSizeAndRateAndPipesGiveTheSameBytes) {
  if (!fs::exists(test::ToolPath())) GTEST_SKIP() << "tool not built";
  const fs::path dir = test::FreshDir("looks-y4m");
  const fs::path in = dir / "colour.y4m", out = dir / "sketch.y4m", piped = dir / "sketch_pipe.y4m";
  WriteColourStream(in, 3, 96, 66);
  ASSERT_EQ(RunTool("effect gray-sketch " + in.string() + " " + out.string(), dir), 0);
  ASSERT_EQ(RunTool("effect gray-sketch - - < " + in.string() + " > " + piped.string(), dir), 0);
  EXPECT_EQ(test::ReadFile(out), test::ReadFile(piped));
  Y4mReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(out.string(), &error)) << error;
  EXPECT_EQ(reader.info().width, 96);
  EXPECT_EQ(reader.info().height, 66);
  EXPECT_EQ(reader.info().fpsNum, 30000);
  EXPECT_EQ(reader.info().fpsDen, 1001);
  std::vector<uint8_t> frame(reader.info().FrameBytes());
  int frames = 0;
  while (reader.ReadFrame(frame.data(), &error) == Y4mRead::kFrame) {
    ++frames;
    EXPECT_LE(MaxChromaOffset(frame, reader.info()), 2) << "frame " << frames;
  }
  EXPECT_EQ(frames, 3);
}

TEST(ToolEffect, VideoFramesSurviveTheRgbRoundTripToWithinOneStep) {
  // A warp of a flat frame is the same flat frame, so what comes back is the
  // colour conversion there and back: rounded to nearest, one step at most.
  if (!fs::exists(test::ToolPath())) GTEST_SKIP() << "tool not built";
  const fs::path dir = test::FreshDir("looks-roundtrip");
  Y4mInfo info;
  info.width = 38;
  info.height = 22;
  std::vector<uint8_t> frame(info.FrameBytes());
  const struct {
    uint8_t y, cb, cr;
  } colours[] = {{120, 100, 150}, {60, 160, 110}, {200, 128, 128}, {35, 140, 120}};
  std::string error;
  {
    Y4mWriter writer;
    ASSERT_TRUE(writer.Open((dir / "flat.y4m").string(), info, &error)) << error;
    for (const auto& c : colours) {
      std::fill(frame.begin(), frame.begin() + info.LumaBytes(), c.y);
      std::fill(frame.begin() + info.LumaBytes(), frame.begin() + info.LumaBytes() + info.ChromaBytes(), c.cb);
      std::fill(frame.begin() + info.LumaBytes() + info.ChromaBytes(), frame.end(), c.cr);
      ASSERT_TRUE(writer.WriteFrame(frame.data(), &error)) << error;
    }
    ASSERT_TRUE(writer.Close(&error)) << error;
  }
  ASSERT_EQ(RunTool("effect fisheye " + (dir / "flat.y4m").string() + " " + (dir / "out.y4m").string(), dir), 0);
  Y4mReader reader;
  ASSERT_TRUE(reader.Open((dir / "out.y4m").string(), &error)) << error;
  for (const auto& c : colours) {
    ASSERT_EQ(reader.ReadFrame(frame.data(), &error), Y4mRead::kFrame) << error;
    int worst = 0;
    for (std::size_t i = 0; i < frame.size(); ++i) {
      const int want = i < info.LumaBytes() ? c.y : i < info.LumaBytes() + info.ChromaBytes() ? c.cb : c.cr;
      worst = std::max(worst, std::abs(frame[i] - want));
    }
    EXPECT_LE(worst, 1) << "Y " << int(c.y) << " Cb " << int(c.cb) << " Cr " << int(c.cr);
  }
}

TEST(ToolEffect, FfmpegPipesThroughTheEffect) {
  if (!fs::exists(test::ToolPath())) GTEST_SKIP() << "tool not built";
  if (!std::system("ffmpeg -version >/dev/null 2>&1") == 0) GTEST_SKIP() << "ffmpeg not installed";
  const fs::path dir = test::FreshDir("looks-ffmpeg");
  const fs::path raw = dir / "ff_sketch.yuv";
  fs::remove(raw);
  const std::string cmd = "ffmpeg -nostdin -v error -f lavfi -i testsrc=size=128x72:rate=24000/1001 -frames:v 5 "
                          "-pix_fmt yuv420p -f yuv4mpegpipe - | " + test::ToolPath() +
                          " effect gray-sketch - - | ffmpeg -nostdin -v error -y -f yuv4mpegpipe -i - "
                          "-f rawvideo -pix_fmt yuv420p " + raw.string();
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::string bytes = test::ReadFile(raw);
  Y4mInfo info;
  info.width = 128;
  info.height = 72;
  ASSERT_EQ(bytes.size(), 5 * info.FrameBytes()) << "5 frames of 128x72";
  for (int f = 0; f < 5; ++f) {
    const auto start = bytes.begin() + f * info.FrameBytes();
    const std::vector<uint8_t> frame(start, start + info.FrameBytes());
    EXPECT_LE(MaxChromaOffset(frame, info), 2) << "frame " << f;
  }
  // ffmpeg reads the stream's frame rate from the header the tool wrote.
  const fs::path probe = dir / "ff_rate.txt";
  const std::string rateCmd = "ffmpeg -nostdin -v error -f lavfi -i testsrc=size=64x48:rate=24000/1001 -frames:v 2 "
                              "-pix_fmt yuv420p -f yuv4mpegpipe - | " + test::ToolPath() +
                              " effect pinch - - | ffprobe -v error -select_streams v "
                              "-show_entries stream=r_frame_rate "
                              "-of csv=p=0 - > " + probe.string();
  ASSERT_EQ(std::system(rateCmd.c_str()), 0) << rateCmd;
  EXPECT_EQ(test::ReadFile(probe).substr(0, 10), "24000/1001");
}

}  // namespace
}  // namespace lumoconv
