// lumoconv convert through the exact conversions: full-range Y4M both ways,
// every raw layout and Y4M colour space at odd sizes, the matrix by frame
// height or --matrix, and a PNG -> Y4M -> PNG round trip against ffmpeg's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "image.h"
#include "tool_fixtures.h"

namespace lumoconv {
namespace {

using test::FreshDir;
using test::MakePng;
using test::ReadFile;
using test::ToolPath;
using test::WriteFile;
namespace fs = std::filesystem;

// Returns only the exit status. The tool's error text goes to stderr.txt in the test's directory,
// so that is where to look when a status check fails.
int Tool(const std::string& args, const fs::path& dir) { return test::RunTool(args, dir / "stderr.txt").status; }

// Uses EXPECT_TRUE because ASSERT_ macros need a void function. After a failed read the caller
// still gets an Image and goes on, so callers check the width or reach further failures
// themselves.
Image Png(const fs::path& path) {
  Image image;
  std::string error;
  EXPECT_TRUE(ReadPng(path.string(), &image, &error)) << error;
  return image;
}

// Single quotes keep spaces and shell characters in a path literal. The path itself must not
// contain a single quote, which would end the quoting early.
std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

// A uniform RGB PNG.
std::string Uniform(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  // Bytes go in as R, G, B, the order MakePng gets here, whereas Image::Pixel holds B, G, R.
  std::vector<uint8_t> rgb;
  for (int i = 0; i < w * h; ++i) rgb.insert(rgb.end(), {r, g, b});
  return MakePng(w, h, 3, rgb);
}

TEST(ToolConvertColour, FullRangeY4mConvertsAndKeepsItsRange) {
  // GTEST_SKIP returns from the test, so a build without the tool reports a skip and not a
  // failure.
  if (!fs::exists(ToolPath())) GTEST_SKIP() << "tool not built";
  const fs::path dir = FreshDir("convert_full_range");
  // BT.601 full range, 4:4:4: white, black, red (Y 76, Cb 85, Cr 255) and mid
  // grey (128, which video range would make 130).
  const std::string header = "YUV4MPEG2 W4 H1 F25:1 Ip A1:1 C444 XCOLORRANGE=FULL\n";
  // Planar, so a pixel is read down the three groups of four: pixel 2 is Y 76, Cb 85, Cr 255,
  // which is red. In 4:4:4 each pixel has its own chroma, so neighbours cannot bleed into it.
  const std::vector<uint8_t> planes = {255, 0, 76, 128, 128, 128, 85, 128, 128, 128, 255, 128};  // Y, Cb, Cr
  // The iterator constructor keeps the zero luma byte of the black pixel; building from a C string
  // would stop there.
  const std::string frame = "FRAME\n" + std::string(planes.begin(), planes.end());
  WriteFile(dir / "full.y4m", header + frame);
  ASSERT_EQ(Tool("convert " + Q(dir / "full.y4m") + " " + Q(dir / "out.png"), dir), 0);
  const Image image = Png(dir / "out.png");
  ASSERT_EQ(image.width, 4);
  const int expected[4][3] = {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {128, 128, 128}};  // R, G, B
  // The table is R, G, B and the pixel B, G, R, hence index 2 - c. One step of rounding is
  // allowed.
  for (int x = 0; x < 4; ++x)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(image.Pixel(x, 0)[2 - c], expected[x][c], 1) << x << "," << c;

  // Y4M to Y4M must not rescale anything: the range tag survives and the frame bytes are
  // identical.
  ASSERT_EQ(Tool("convert " + Q(dir / "full.y4m") + " " + Q(dir / "copy.y4m"), dir), 0);
  const std::string copy = ReadFile(dir / "copy.y4m");
  EXPECT_NE(copy.find("C444 XCOLORRANGE=FULL\n"), std::string::npos) << copy.substr(0, 80);
  // Compares only the tail of the file, so the header may be worded differently from the input's.
  EXPECT_EQ(copy.substr(copy.size() - frame.size()), frame);
}

// PNG -> raw LAYOUT -> Y4M -> PNG on a uniform colour at an odd size: the raw
// file has the layout's exact size, the Y4M the matching colour space, and the
// colour comes back within two steps (grey: as its luma).
TEST(ToolConvertColour, EveryRawLayoutAtOddSizes) {
  if (!fs::exists(ToolPath())) GTEST_SKIP() << "tool not built";
  const fs::path dir = FreshDir("convert_layouts");
  const int w = 5, h = 3;  // chroma 3 wide, 2 high for 4:2:0
  WriteFile(dir / "in.png", Uniform(w, h, 200, 100, 50));
  struct Case {
    const char* format;
    std::size_t bytes;
    const char* chroma;
  };
  // Luma is 5 * 3 = 15 bytes. Chroma of 4:2:0 adds two 3 x 2 planes, or one interleaved block of
  // 12; 4:2:2 adds two 3 x 3 planes. Packed rows hold three pairs of 4 bytes, the last pair
  // padded, so 12 bytes a row.
  const Case cases[] = {{"i420", 15 + 2 * 6, "C420jpeg"}, {"yv12", 15 + 2 * 6, "C420jpeg"},
                        {"nv12", 15 + 12, "C420jpeg"},    {"nv21", 15 + 12, "C420jpeg"},
                        {"yuy2", 3 * 12, "C420jpeg"},     {"uyvy", 3 * 12, "C420jpeg"},
                        {"i422", 15 + 2 * 9, "C422"},     {"i444", 3 * 15, "C444"},
                        {"gray", 15, "Cmono"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const fs::path raw = dir / (std::string(c.format) + ".yuv"), y4m = dir / (std::string(c.format) + ".y4m"),
                   png = dir / (std::string(c.format) + ".png"), back = dir / (std::string(c.format) + "_back.yuv");
    const std::string fmt = std::string(" --format ") + c.format;
    // An ASSERT in this loop ends the whole test, so formats later in the table are not tried
    // after a failure.
    ASSERT_EQ(Tool("convert " + Q(dir / "in.png") + " " + Q(raw) + fmt, dir), 0);
    EXPECT_EQ(fs::file_size(raw), c.bytes);
    // A raw file has no header, so layout and size must be given again; the Y4M steps that follow
    // read them from the stream.
    ASSERT_EQ(Tool("convert " + Q(raw) + " " + Q(y4m) + fmt + " --size 5x3", dir), 0);
    // The spaces make this match a whole header tag, which also means another tag has to follow
    // the colour space.
    EXPECT_NE(ReadFile(y4m).find(std::string(" ") + c.chroma + " "), std::string::npos);
    ASSERT_EQ(Tool("convert " + Q(y4m) + " " + Q(png), dir), 0);
    const bool grey = std::string(c.format) == "gray";
    // 59.8 + 58.7 + 5.7 = 124.2, so 124. These are the BT.601 weights, which a frame only 3 rows
    // high gets by default.
    const int luma = static_cast<int>(std::lround(0.299 * 200 + 0.587 * 100 + 0.114 * 50));
    const Image image = Png(png);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = image.Pixel(x, y);
        EXPECT_NEAR(p[2], grey ? luma : 200, 2);
        EXPECT_NEAR(p[1], grey ? luma : 100, 2);
        EXPECT_NEAR(p[0], grey ? luma : 50, 2);
      }
    // Only i422, i444 and gray get past this check. The packed 4:2:2 layouts become 4:2:0 in the
    // Y4M and lose chroma rows, so their bytes could not come back exactly.
    if (std::string(c.chroma) != "C420jpeg") {  // the Y4M planes are the raw planes
      ASSERT_EQ(Tool("convert " + Q(y4m) + " " + Q(back) + fmt, dir), 0);
      EXPECT_EQ(ReadFile(back), ReadFile(raw));
    }
  }
}

TEST(ToolConvertColour, MatrixByFrameHeightOrOption) {
  if (!fs::exists(ToolPath())) GTEST_SKIP() << "tool not built";
  const fs::path dir = FreshDir("convert_matrix");
  struct Case {
    int height;
    const char* option;
    int y, cb, cr;  // of pure red, video range
  };
  // The first two rows straddle the height at which the default changes from BT.601 to BT.709. In
  // the others the option overrides what the height would choose. Cr is 240 for every matrix, so
  // only Y and Cb tell them apart: BT.709 red gives Y = 16 + 0.2126 * 219 = 62.6, so 63.
  const Case cases[] = {{576, "", 81, 90, 240},              {578, "", 63, 102, 240},
                        {8, " --matrix bt709", 63, 102, 240}, {578, " --matrix bt601", 81, 90, 240},
                        {8, " --matrix bt2020", 74, 97, 240}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.height) + c.option);
    WriteFile(dir / "red.png", Uniform(2, c.height, 255, 0, 0));
    // i444 keeps chroma at full size, so no subsampling filter affects the values.
    ASSERT_EQ(Tool("convert " + Q(dir / "red.png") + " " + Q(dir / "red.yuv") + " --format i444" + c.option, dir), 0);
    const std::string yuv = ReadFile(dir / "red.yuv");
    const std::size_t plane = 2 * static_cast<std::size_t>(c.height);
    ASSERT_EQ(yuv.size(), 3 * plane);
    // The picture is uniform, so the first byte of each plane stands for all of it. The cast is
    // needed because plain char may be signed, which would turn 240 into -16.
    EXPECT_EQ(static_cast<uint8_t>(yuv[0]), c.y);
    EXPECT_EQ(static_cast<uint8_t>(yuv[plane]), c.cb);
    EXPECT_EQ(static_cast<uint8_t>(yuv[2 * plane]), c.cr);
  }
}

// Peak signal-to-noise ratio over the three colour channels, alpha left out. The loops follow a's
// size, so b must be at least as large.
double Psnr(const Image& a, const Image& b) {
  double sum = 0;
  std::size_t n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      for (int c = 0; c < 3; ++c, ++n) {
        const double d = double(a.Pixel(x, y)[c]) - b.Pixel(x, y)[c];
        sum += d * d;
      }
  // An error of 1 everywhere gives about 48.1 dB. Identical images divide by zero and give
  // infinity, which still compares correctly with EXPECT_GE.
  return 10 * std::log10(255.0 * 255.0 / (sum / n));
}

TEST(ToolConvertColour, RoundTripScoresAtLeastFfmpegs) {
  if (!fs::exists(ToolPath())) GTEST_SKIP() << "tool not built";
  if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg not installed";
  const fs::path dir = FreshDir("convert_round_trip");
  // -y lets the second size overwrite the files of the first, and -nostdin stops ffmpeg from
  // reading the test's input.
  const std::string ff = "ffmpeg -nostdin -v error -y ";
  // 240 and 640 rows lie on either side of the height where the tool changes its default matrix,
  // so both matrices are exercised.
  for (const char* size : {"320x240", "1024x640"}) {
    SCOPED_TRACE(size);
    ASSERT_EQ(std::system((ff + "-f lavfi -i testsrc2=size=" + size + " -frames:v 1 " + Q(dir / "in.png")).c_str()), 0);
    ASSERT_EQ(Tool("convert " + Q(dir / "in.png") + " " + Q(dir / "ours.y4m"), dir), 0);
    ASSERT_EQ(Tool("convert " + Q(dir / "ours.y4m") + " " + Q(dir / "ours.png"), dir), 0);
    ASSERT_EQ(std::system((ff + "-i " + Q(dir / "in.png") + " -pix_fmt yuv420p " + Q(dir / "ff.y4m")).c_str()), 0);
    ASSERT_EQ(std::system((ff + "-i " + Q(dir / "ff.y4m") + " " + Q(dir / "ff.png")).c_str()), 0);
    const Image in = Png(dir / "in.png");
    const double ours = Psnr(in, Png(dir / "ours.png")), theirs = Psnr(in, Png(dir / "ff.png"));
    // A relative bound: both results are scored against the same input, so no fixed dB figure has
    // to suit the test picture.
    EXPECT_GE(ours, theirs) << "ours " << ours << " dB, ffmpeg " << theirs << " dB";
  }
}

}  // namespace
}  // namespace lumoconv
