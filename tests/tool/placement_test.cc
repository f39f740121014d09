// Where the tool puts pixels: overlays placed with --at/--size, video resized
// past the planar resizer's limit, frames of a numbered PNG sequence in order
// at a chosen frame rate; each read back here and by ffmpeg where installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image.h"
#include "tool_fixtures.h"
#include "y4m.h"

namespace lumoconv {
namespace {

namespace fs = std::filesystem;

// A missing program makes the shell return a non-zero status, so this gives false and the caller
// can skip its test.
bool HaveFfmpeg() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

int Tool(const std::string& args, const fs::path& dir) { return test::RunTool(args, dir / "stderr.txt").status; }

// Colours are given and stored in B, G, R, A order, so Flat(w, h, 0, 0, 255) is red. hasAlpha is
// set only for an alpha other than 255; code that edits alpha afterwards has to set the flag
// itself.
Image Flat(int width, int height, uint8_t b, uint8_t g, uint8_t r, uint8_t a = 255) {
  Image image(width, height);
  for (int i = 0; i < width * height; ++i) {
    uint8_t* p = &image.bgra[std::size_t(i) * 4];
    p[0] = b, p[1] = g, p[2] = r, p[3] = a;
  }
  image.hasAlpha = a != 255;
  return image;
}

// ASSERT needs a function returning void, and a failure leaves just this helper: the calling test
// goes on.
void Save(const fs::path& path, const Image& image) {
  std::string error;
  ASSERT_TRUE(WritePng(path.string(), image, &error)) << error;
}

// EXPECT is used because ASSERT cannot return a value; after a failed read the caller gets the
// image anyway, which is why the overlay test checks the width before it reads pixels.
Image Load(const fs::path& path) {
  Image image;
  std::string error;
  EXPECT_TRUE(ReadPng(path.string(), &image, &error)) << error;
  return image;
}

// Byte 2 is red. Red gets some slack, whereas grey must be exactly 100, since a pixel outside the
// overlay has to come through unchanged.
bool IsRed(const uint8_t* p) { return p[2] > 240 && p[1] < 10 && p[0] < 10; }
bool IsGrey(const uint8_t* p) { return p[0] == 100 && p[1] == 100 && p[2] == 100; }

// ---- overlay --at / --size

TEST(OverlayPlacement, PlacedOverlaysCoverExactlyTheirRectangle) {
  if (!fs::exists(test::ToolPath())) GTEST_SKIP() << "tool not built";
  const fs::path dir = test::FreshDir("placement-overlay");
  Save(dir / "bg.png", Flat(200, 120, 100, 100, 100));
  // Opaque red with a transparent 4-pixel border: the border must leave the
  // frame alone, the inside must cover it.
  Image logo = Flat(32, 24, 0, 0, 255);
  // Flat left the flag false for alpha 255, yet the border about to be cut is transparent.
  logo.hasAlpha = true;
  for (int y = 0; y < logo.height; ++y)
    for (int x = 0; x < logo.width; ++x)
      if (x < 4 || y < 4 || x >= 28 || y >= 20) logo.Pixel(x, y)[3] = 0;
  Save(dir / "logo.png", logo);
  // The opaque part of the logo is columns 4..27 and rows 4..19. At 10,20 that gives left 10 + 4 =
  // 14, right 10 + 28 = 38, top 24 and bottom 40. At 180,110 the right would be 208 and the bottom
  // 130, which the 200x120 frame cuts to 200 and 120.
  const struct {
    const char* args;
    int left, top, right, bottom;  // the red rectangle, right and bottom exclusive
  } cases[] = {
      {"--at 10,20", 14, 24, 38, 40},
      {"--at 180,110", 184, 114, 200, 120},        // cut at the frame's edges
      // Scaled 2x first: output pixel i samples source i / 2 - 1, so source
      // columns 4..27 and rows 4..19 land on 10..56 and 10..40.
      {"--at 0,0 --size 64x48", 10, 10, 57, 41},
  };
  for (const auto& c : cases) {
    const fs::path out = dir / "out.png";
    ASSERT_EQ(Tool("overlay --overlay " + (dir / "logo.png").string() + " " + c.args + " " +
                      (dir / "bg.png").string() + " " + out.string(), dir),
              0)
        << c.args;
    const Image got = Load(out);
    ASSERT_EQ(got.width, 200);
    int wrong = 0;
    for (int y = 0; y < got.height; ++y)
      for (int x = 0; x < got.width; ++x) {
        const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
        // The scaler's taps blend one pixel at the rectangle's edges.
        const bool edge = (x == c.left - 1 || x == c.right || y == c.top - 1 || y == c.bottom) &&
                          x >= c.left - 1 && x <= c.right && y >= c.top - 1 && y <= c.bottom;
        // Only the scaled case leaves out the one-pixel ring; unscaled placements must be exact up
        // to the edge.
        if (edge && std::strstr(c.args, "--size")) continue;
        if (inside ? !IsRed(got.Pixel(x, y)) : !IsGrey(got.Pixel(x, y))) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << c.args;
  }
}

TEST(OverlayPlacement, FfmpegStreamGetsTheLogoInTheCorner) {
  if (!fs::exists(test::ToolPath())) GTEST_SKIP() << "tool not built";
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  const fs::path dir = test::FreshDir("placement-overlay-ffmpeg");
  Save(dir / "logo.png", Flat(32, 32, 255, 255, 255));
  const fs::path raw = dir / "out.yuv";
  const std::string cmd = "ffmpeg -nostdin -v error -f lavfi -i color=c=black:size=160x96:rate=30 -frames:v 4 "
                          "-pix_fmt yuv420p -f yuv4mpegpipe - | " + test::ToolPath() + " overlay --overlay " +
                          (dir / "logo.png").string() + " --at 120,8 - - 2>" + (dir / "err.txt").string() +
                          " | ffmpeg -nostdin -v error -y -f yuv4mpegpipe -i - -f rawvideo -pix_fmt yuv420p " +
                          raw.string();
  // A shell pipeline returns the status of its last command, here the second ffmpeg, so the byte
  // count below is needed to show that four whole frames came through the tool.
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd << test::ReadFile(dir / "err.txt");
  const std::string bytes = test::ReadFile(raw);
  // 4:2:0 takes 160 * 96 = 15360 luma bytes and two chroma planes of 3840, together 23040.
  const std::size_t frameBytes = 160 * 96 * 3 / 2;
  ASSERT_EQ(bytes.size(), 4 * frameBytes);
  for (int f = 0; f < 4; ++f) {
    // Luma comes first in each frame, so no plane offset is needed. The cast matters where char is
    // signed: white, about 235, would read as negative.
    const auto luma = [&](int x, int y) { return static_cast<uint8_t>(bytes[f * frameBytes + y * 160 + x]); };
    // The logo covers x 120..151 and y 8..39, so 136,24 is its middle, 100,24 lies 20 pixels to
    // its left and 136,60 below it. Video-range white is 235 and black 16.
    EXPECT_GT(luma(136, 24), 230) << "inside the logo, frame " << f;
    EXPECT_LT(luma(100, 24), 20) << "left of it, frame " << f;
    EXPECT_LT(luma(136, 60), 20) << "below it, frame " << f;
  }
}

// ---- resize beyond 2000x1500

// The two-tap scaler's weights sum to 63/64 per axis at fractional positions
// (truncated), so a flat level comes out at most a few percent lower.
bool ScaledLevel(int got, int level) { return got <= level && got >= level * 63 * 63 / (64 * 64) - 2; }

// Luma 40 on the left half, 200 on the right; Cb 60 / 190, Cr 200 / 70.
void WriteHalves(const fs::path& path, int width, int height, int frames) {
  Y4mInfo info;
  info.width = width;
  info.height = height;
  info.fpsNum = 50;
  Y4mWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(path.string(), info, &error)) << error;
  std::vector<uint8_t> frame(info.FrameBytes());
  // Fills one plane with its seam at w / 2. Offsets are in bytes from the start of the frame, and
  // the chroma calls pass half the width and height, so both sizes have to be even.
  const auto plane = [&](std::size_t offset, int w, int h, uint8_t left, uint8_t right) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) frame[offset + std::size_t(y) * w + x] = x < w / 2 ? left : right;
  };
  plane(0, width, height, 40, 200);
  plane(info.LumaBytes(), width / 2, height / 2, 60, 190);
  plane(info.LumaBytes() + info.ChromaBytes(), width / 2, height / 2, 200, 70);
  for (int f = 0; f < frames; ++f) ASSERT_TRUE(writer.WriteFrame(frame.data(), &error)) << error;
  ASSERT_TRUE(writer.Close(&error)) << error;
}

TEST(ResizeBeyondThePlanarLimit, FourKAndEightKKeepEachPlaneInPlace) {
  if (!fs::exists(test::ToolPath())) GTEST_SKIP() << "tool not built";
  const fs::path dir = test::FreshDir("placement-resize");
  WriteHalves(dir / "in.y4m", 64, 48, 2);
  // Both sizes exceed the limit in width and height; from 64x48 the scale factors are 60 and 45,
  // then 120 and 90, so the two axes differ.
  for (const auto& size : {std::pair{3840, 2160}, std::pair{7680, 4320}}) {
    const fs::path out = dir / "out.y4m";
    const std::string arg = std::to_string(size.first) + "x" + std::to_string(size.second);
    ASSERT_EQ(Tool("resize " + arg + " " + (dir / "in.y4m").string() + " " + out.string(), dir), 0) << arg;
    Y4mReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(out.string(), &error)) << error;
    const Y4mInfo& info = reader.info();
    EXPECT_EQ(info.width, size.first);
    EXPECT_EQ(info.height, size.second);
    EXPECT_EQ(info.fpsNum, 50);
    std::vector<uint8_t> frame(info.FrameBytes());
    int frames = 0;
    // The loop stops at the end of the stream and at a read error alike, so the count after it is
    // what shows that both frames were read.
    while (reader.ReadFrame(frame.data(), &error) == Y4mRead::kFrame) {
      ++frames;
      const auto at = [&](std::size_t offset, int w, int x, int y) { return frame[offset + std::size_t(y) * w + x]; };
      // Samples sit an eighth of the width from either side, far from the seam: for 3840, luma
      // columns 480 and 3360 around 1920. ScaledLevel accepts 191..200 for 200 and 56..60 for 60.
      // Cb rises from left to right where Cr falls, so swapped chroma planes fail.
      const int w = info.width, h = info.height, cw = w / 2, ch = h / 2;
      const std::size_t cb = info.LumaBytes(), cr = cb + info.ChromaBytes();
      // Away from the middle seam each plane holds its own two levels (the
      // scaler's taps sum to 63/64, so a level may come out a few steps lower).
      EXPECT_TRUE(ScaledLevel(at(0, w, w / 8, h / 2), 40)) << int(at(0, w, w / 8, h / 2));
      EXPECT_TRUE(ScaledLevel(at(0, w, w - w / 8, h / 2), 200)) << int(at(0, w, w - w / 8, h / 2));
      EXPECT_TRUE(ScaledLevel(at(cb, cw, cw / 8, ch / 3), 60)) << int(at(cb, cw, cw / 8, ch / 3));
      EXPECT_TRUE(ScaledLevel(at(cb, cw, cw - cw / 8, ch / 3), 190)) << int(at(cb, cw, cw - cw / 8, ch / 3));
      EXPECT_TRUE(ScaledLevel(at(cr, cw, cw / 8, ch - 2), 200)) << int(at(cr, cw, cw / 8, ch - 2));
      EXPECT_TRUE(ScaledLevel(at(cr, cw, cw - cw / 8, ch - 2), 70)) << int(at(cr, cw, cw - cw / 8, ch - 2));
    }
    EXPECT_EQ(frames, 2) << arg;
  }
}

TEST(ResizeBeyondThePlanarLimit, FfmpegReadsTheFourKStream) {
  if (!fs::exists(test::ToolPath())) GTEST_SKIP() << "tool not built";
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  const fs::path dir = test::FreshDir("placement-resize-ffmpeg");
  const fs::path probe = dir / "probe.txt";
  const std::string cmd = "ffmpeg -nostdin -v error -f lavfi -i testsrc=size=320x180:rate=24 -frames:v 3 "
                          "-pix_fmt yuv420p -f yuv4mpegpipe - | " + test::ToolPath() +
                          " resize 3840x2160 - - | ffprobe -v error -count_frames -show_entries "
                          "stream=width,height,r_frame_rate,nb_read_frames -of csv=p=0 - > " + probe.string();
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  // The expected text has 17 characters; substr(0, 20) leaves a shorter string whole, so extra
  // output would still break the match.
  EXPECT_EQ(test::ReadFile(probe).substr(0, 20), "3840,2160,24/1,3\n");
}

// ---- convert: numbered sequences and --fps

TEST(ConvertSequence, NumberedPngsBecomeFramesInNumericOrderAtTheGivenRate) {
  if (!fs::exists(test::ToolPath())) GTEST_SKIP() << "tool not built";
  const fs::path dir = test::FreshDir("placement-sequence");
  fs::create_directories(dir / "seq");
  // In name order frame10 would come before frame2; grey levels rise with the number.
  const struct {
    const char* name;
    uint8_t grey;
  } files[] = {{"frame10.png", 200}, {"frame2.png", 90}, {"frame1.png", 30}, {"frame009.png", 150}};
  // The numbers have gaps and one is zero-padded: 1, 2, 9, 10 must give greys 30, 90, 150, 200.
  for (const auto& f : files) Save(dir / "seq" / f.name, Flat(16, 8, f.grey, f.grey, f.grey));
  const fs::path out = dir / "seq.y4m";
  ASSERT_EQ(Tool("convert --fps 30000/1001 " + (dir / "seq").string() + " " + out.string(), dir), 0);
  Y4mReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(out.string(), &error)) << error;
  EXPECT_EQ(reader.info().fpsNum, 30000);
  EXPECT_EQ(reader.info().fpsDen, 1001);
  std::vector<uint8_t> frame(reader.info().FrameBytes());
  std::vector<int> lumas;
  while (reader.ReadFrame(frame.data(), &error) == Y4mRead::kFrame) lumas.push_back(frame[0]);
  // BT.601 video range: Y = 16 + 219 * grey / 255.
  const std::vector<int> want = {16 + 219 * 30 / 255, 16 + 219 * 90 / 255, 16 + 219 * 150 / 255, 16 + 219 * 200 / 255};
  ASSERT_EQ(lumas.size(), want.size());
  // A tolerance of 1 covers rounding: grey 30 gives 25.76, which the integer division above cuts
  // to 25, so 41 is wanted where a rounding converter writes 42.
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(lumas[i], want[i], 1) << "frame " << i;

  ASSERT_EQ(Tool("convert --fps 12 " + (dir / "seq" / "frame1.png").string() + " " + out.string(), dir), 0);
  // Only the first 26 characters are compared, up to the interlace tag, so later header fields are
  // left open.
  EXPECT_EQ(test::ReadFile(out).substr(0, 26), "YUV4MPEG2 W16 H8 F12:1 Ip ");
  if (HaveFfmpeg()) {
    const fs::path probe = dir / "probe.txt";
    ASSERT_EQ(Tool("convert --fps 30000/1001 " + (dir / "seq").string() + " - | ffprobe -v error -count_frames "
                  "-show_entries stream=width,height,r_frame_rate,nb_read_frames -of csv=p=0 - > " + probe.string(),
                  dir),
              0);
    EXPECT_EQ(test::ReadFile(probe), "16,8,30000/1001,4\n");
  }
}

}  // namespace
}  // namespace lumoconv
