// Full-range Y4M (XCOLORRANGE=FULL) through every command that reads video:
// the commands working on YUV keep the range label, the ones that go through
// RGB convert with it, so black stays 0 and white 255 instead of being taken
// for video-range values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "image.h"
#include "tool_fixtures.h"
#include "y4m.h"

namespace lumoconv {
namespace {

namespace fs = std::filesystem;

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

constexpr int kW = 16, kH = 16, kFrames = 3;

// Grey ramps over the whole 0..255 luma range, neutral chroma.
std::string FullRangeStream() {
  std::string s = "YUV4MPEG2 W16 H16 F25:1 Ip A1:1 C420jpeg XCOLORRANGE=FULL\n";
  for (int f = 0; f < kFrames; ++f) {
    s += "FRAME\n";
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) s += static_cast<char>(x * 17);
    s += std::string(2 * (kW / 2) * (kH / 2), static_cast<char>(128));
  }
  return s;
}

// The frames of a Y4M file after its header.
std::string Frames(const std::string& stream) { return stream.substr(stream.find('\n') + 1); }

TEST(ToolFullRange, YuvCommandsKeepTheRange) {
  if (!fs::exists(test::ToolPath())) GTEST_SKIP() << "tool not built";
  const fs::path dir = test::FreshDir("full-range-yuv");
  test::WriteFile(dir / "in.y4m", FullRangeStream());
  for (const std::string command : {"denoise", "resize 32x16"}) {
    const test::ToolRun run =
        test::RunTool(command + " " + Q(dir / "in.y4m") + " " + Q(dir / "out.y4m"), dir / "err.txt");
    ASSERT_EQ(run.status, 0) << command << ": " << run.err;
    const std::string out = test::ReadFile(dir / "out.y4m");
    EXPECT_NE(out.substr(0, out.find('\n')).find("XCOLORRANGE=FULL"), std::string::npos) << command;
  }
}

TEST(ToolFullRange, RgbCommandsConvertWithTheRange) {
  if (!fs::exists(test::ToolPath())) GTEST_SKIP() << "tool not built";
  const fs::path dir = test::FreshDir("full-range-rgb");
  const std::string in = FullRangeStream();
  test::WriteFile(dir / "in.y4m", in);
  // A fully transparent overlay leaves every pixel as it was: the frames come
  // back through RGB within a step (video range would lift 0 to 16).
  std::vector<uint8_t> clear(16 * 16 * 4, 0);
  test::WriteFile(dir / "clear.png", test::MakePng(16, 16, 4, clear));
  const test::ToolRun run = test::RunTool(
      "overlay --overlay " + Q(dir / "clear.png") + " " + Q(dir / "in.y4m") + " " + Q(dir / "out.y4m"), dir / "err.txt");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string out = test::ReadFile(dir / "out.y4m");
  EXPECT_NE(out.substr(0, out.find('\n')).find("XCOLORRANGE=FULL"), std::string::npos);
  const std::string a = Frames(in), b = Frames(out);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    ASSERT_LE(std::abs(static_cast<uint8_t>(a[i]) - static_cast<uint8_t>(b[i])), 1) << "byte " << i;

  // A look on the stream gives the look on the stream's RGB pictures: compare
  // the first frame's RGB (read back in full range) with the look applied to
  // the input's first frame as a PNG.
  ASSERT_EQ(test::RunTool("effect gray-sketch " + Q(dir / "in.y4m") + " " + Q(dir / "fx.y4m"), dir / "err.txt").status, 0);
  ASSERT_EQ(test::RunTool("convert " + Q(dir / "in.y4m") + " " + Q(dir / "in_frames/"), dir / "err.txt").status, 0);
  ASSERT_EQ(test::RunTool("convert " + Q(dir / "fx.y4m") + " " + Q(dir / "fx_frames/"), dir / "err.txt").status, 0);
  ASSERT_EQ(test::RunTool("effect gray-sketch " + Q(dir / "in_frames" / "frame_000001.png") + " " + Q(dir / "fx.png"),
                          dir / "err.txt").status,
            0);
  Image expected, got;
  std::string error;
  ASSERT_TRUE(ReadPng((dir / "fx.png").string(), &expected, &error)) << error;
  ASSERT_TRUE(ReadPng((dir / "fx_frames" / "frame_000001.png").string(), &got, &error)) << error;
  ASSERT_EQ(got.width, expected.width);
  ASSERT_EQ(got.height, expected.height);
  int worst = 0;
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x)
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(got.Pixel(x, y)[c] - expected.Pixel(x, y)[c]));
  // A grey look, so only rounding both ways remains (taking the stream for
  // video range would move mid-grey by 2 and the ends by up to 18).
  EXPECT_LE(worst, 1);
}

}  // namespace
}  // namespace lumoconv
