// Y4M streams of the lumoconv tool: round trips, the header it writes, the
// errors it reports, and `lumoconv convert` output read back (and by ffmpeg
// where it is installed).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../tools/lumoconv/y4m.h"
#include "support/random.h"
#include "tool_fixtures.h"

namespace lumoconv {
namespace {

namespace fs = std::filesystem;

using test::ReadFile;
using test::ToolPath;
using test::WriteFile;

// Unlike test::FreshDir this keeps what is already in the folder, so files of earlier runs stay.
// The tests cope by writing their fixed file names anew before reading them.
fs::path WorkDir() {
  const fs::path dir = fs::path(LUMOCONV2_BINARY_DIR) / "tests" / "tool-work";
  fs::create_directories(dir);
  return dir;
}

// Fixes the channel count at 3. rgb must hold width * height * 3 bytes, because test::MakePng
// reads the rows through a bare pointer and checks no size.
std::string MakePng(int width, int height, const std::vector<uint8_t>& rgb) {
  return test::MakePng(width, height, 3, rgb);
}

TEST(Y4m, FramesRoundTripWithTheStandardHeader) {
  const fs::path path = WorkDir() / "roundtrip.y4m";
  Y4mInfo info;
  info.width = 6;
  info.height = 4;
  info.fpsNum = 30000;
  info.fpsDen = 1001;
  // In Y4M an aspect of 0:0 means unknown; it has to come out as A0:0, not be dropped or turned
  // into 1:1.
  info.aspectNum = 0;
  info.aspectDen = 0;
  lumoconv2::test::Rng rng(lumoconv2::test::TestSeed());
  std::vector<std::vector<uint8_t>> frames;
  // Random samples may contain newline bytes, so the frames only survive if the reader goes by
  // FrameBytes() and not by line ends.
  for (int i = 0; i < 3; ++i) frames.push_back(lumoconv2::test::RandomBytes(rng, info.FrameBytes()));
  // 24 luma bytes plus two chroma planes of 3 x 2 make 36 bytes a frame.
  ASSERT_EQ(info.FrameBytes(), 6u * 4 + 2 * 3 * 2);
  std::string error;
  {
    Y4mWriter writer;
    ASSERT_TRUE(writer.Open(path.string(), info, &error)) << error;
    for (const auto& f : frames) ASSERT_TRUE(writer.WriteFrame(f.data(), &error)) << error;
    // Close comes before the file is read below, so that the stream is complete and a late write
    // error shows up here.
    ASSERT_TRUE(writer.Close(&error)) << error;
  }
  const std::string bytes = ReadFile(path);
  const std::string header = "YUV4MPEG2 W6 H4 F30000:1001 Ip A0:0 C420jpeg XCOLORRANGE=LIMITED\n";
  ASSERT_EQ(bytes.substr(0, header.size()), header);
  // Each frame costs the 6 bytes of "FRAME\n" plus 36 samples, so 3 * 42 = 126 bytes follow the
  // header.
  EXPECT_EQ(bytes.size(), header.size() + 3 * (6 + info.FrameBytes()));
  EXPECT_EQ(bytes.substr(header.size(), 6), "FRAME\n");

  Y4mReader reader;
  ASSERT_TRUE(reader.Open(path.string(), &error)) << error;
  EXPECT_EQ(reader.info().width, 6);
  EXPECT_EQ(reader.info().height, 4);
  EXPECT_EQ(reader.info().fpsNum, 30000);
  EXPECT_EQ(reader.info().fpsDen, 1001);
  EXPECT_EQ(reader.info().aspectNum, 0);
  EXPECT_EQ(reader.info().chroma, "420jpeg");
  // ReadFrame gets only a pointer, so the buffer must be sized from the header that was just read.
  std::vector<uint8_t> frame(reader.info().FrameBytes());
  for (const auto& f : frames) {
    ASSERT_EQ(reader.ReadFrame(frame.data(), &error), Y4mRead::kFrame) << error;
    EXPECT_EQ(frame, f);
  }
  // A stream that stops exactly after a frame is an end, not an error; the damaged streams below
  // cover stops inside one.
  EXPECT_EQ(reader.ReadFrame(frame.data(), &error), Y4mRead::kEnd);
}

TEST(Y4m, AcceptsThe420VariantsAndIgnoresUnknownTags) {
  struct Case {
    const char* header;
    const char* chroma;
  };
  // The rows cover a missing C tag (taken as 420jpeg), a doubled space, H before W, a missing F
  // and an unknown Z tag.
  const Case cases[] = {
      {"YUV4MPEG2 W4 H2 F25:1\n", "420jpeg"},
      {"YUV4MPEG2 W4 H2 F25:1 Ip A1:1 C420mpeg2 XYSCSS=420MPEG2\n", "420mpeg2"},
      {"YUV4MPEG2  H2 W4 C420paldv I? XCOLORRANGE=LIMITED\n", "420paldv"},
      {"YUV4MPEG2 W4 H2 C420 Zfuture\n", "420"},
  };
  for (const auto& c : cases) {
    const fs::path path = WorkDir() / "variant.y4m";
    // A 4 x 2 frame is 8 luma and 2 + 2 chroma bytes, hence 12. The parameter after FRAME must be
    // skipped without shifting the samples.
    WriteFile(path, std::string(c.header) + "FRAME Ixyz\n" + std::string(12, 'a'));
    Y4mReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(path.string(), &error)) << c.header << error;
    EXPECT_EQ(reader.info().chroma, c.chroma);
    std::vector<uint8_t> frame(reader.info().FrameBytes());
    EXPECT_EQ(reader.ReadFrame(frame.data(), &error), Y4mRead::kFrame) << c.header << error;
    EXPECT_EQ(frame, std::vector<uint8_t>(12, 'a'));
    EXPECT_EQ(reader.ReadFrame(frame.data(), &error), Y4mRead::kEnd) << c.header;
  }
}

TEST(Y4m, DamagedStreamsGiveOneClearMessage) {
  struct Case {
    std::string bytes;
    const char* message;
  };
  // A valid header, so the rows built on it get through Open and fail in ReadFrame.
  const std::string ok = "YUV4MPEG2 W4 H2 F25:1\n";
  // Two rows lack the newline: the short header counts as truncated, while the one with 5000 more
  // characters gets a message of its own. Frame numbers in the messages start at 1, so "FRA" after
  // one whole frame belongs to frame 2.
  const Case cases[] = {
      {"", "empty input"},
      {"RIFF....WAVEfmt \n", "no YUV4MPEG2 signature"},
      {"YUV4MPEG2 W4 H2", "truncated"},
      {"YUV4MPEG2 H2 F25:1\n", "no W (width)"},
      {"YUV4MPEG2 W4 F25:1\n", "no H (height)"},
      {"YUV4MPEG2 W4x H2\n", "bad field 'W4x'"},
      {"YUV4MPEG2 W4 H2 F25:0\n", "bad field 'F25:0'"},
      {"YUV4MPEG2 W5 H2\n", "odd size 5x2"},
      {"YUV4MPEG2 W4 H3\n", "odd size 4x3"},
      {"YUV4MPEG2 W40000 H2\n", "outside 1..16384"},
      {"YUV4MPEG2 W4 H2 C444\n", "unsupported colour space C444"},
      {"YUV4MPEG2 W4 H2 C420p10\n", "unsupported colour space C420p10"},
      {"YUV4MPEG2 W4 H2 It\n", "interlaced"},
      {"YUV4MPEG2 W4 H2 " + std::string(5000, 'X'), "no end of line"},
      {ok + "FRAME\n" + std::string(11, 'a'), "frame 1: truncated (11 of 12 bytes)"},
      {ok + "FRAME\n" + std::string(12, 'a') + "FRA", "frame 2: truncated"},
      {ok + "FRAMES\n" + std::string(12, 'a'), "frame 1: malformed frame header 'FRAMES'"},
      {ok + "frame\n" + std::string(12, 'a'), "expected FRAME"},
  };
  for (const auto& c : cases) {
    const fs::path path = WorkDir() / "damaged.y4m";
    WriteFile(path, c.bytes);
    Y4mReader reader;
    std::string error;
    bool failed = !reader.Open(path.string(), &error);
    if (!failed) {
      std::vector<uint8_t> frame(reader.info().FrameBytes());
      Y4mRead r;
      // Good frames are read past, since the damage may sit in a later one; the loop ends at the
      // first result that is not kFrame.
      while ((r = reader.ReadFrame(frame.data(), &error)) == Y4mRead::kFrame) {
      }
      // kEnd here means the reader took the damaged stream as whole, which fails the case.
      failed = r == Y4mRead::kError;
    }
    ASSERT_TRUE(failed) << "accepted: " << c.message;
    EXPECT_NE(error.find(c.message), std::string::npos) << "message '" << error << "' lacks '" << c.message << "'";
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // rfind with position 0 can match only at the very start, so the message has to begin with the
    // path.
    EXPECT_EQ(error.rfind(path.string(), 0), 0u) << "message names no file: " << error;
  }
  Y4mReader reader;
  std::string error;
  // The folder is not emptied between runs, so no test may ever create a file of this name.
  EXPECT_FALSE(reader.Open((WorkDir() / "missing.y4m").string(), &error));
  EXPECT_NE(error.find("missing.y4m: cannot open"), std::string::npos) << error;

  // The writer must refuse odd sizes as the reader does: 4:2:0 chroma halves both dimensions, and
  // 3 does not halve.
  Y4mInfo odd;
  odd.width = 3;
  odd.height = 2;
  Y4mWriter writer;
  EXPECT_FALSE(writer.Open((WorkDir() / "odd.y4m").string(), odd, &error));
  EXPECT_NE(error.find("odd size 3x2"), std::string::npos) << error;
}

// --- lumoconv convert on a PNG written here ---

// Top two rows red, bottom two blue, 18 wide (not a multiple of 16).
constexpr int kW = 18, kH = 4;
// The colour changes between rows 1 and 2, which is also a border between chroma rows. Each 2 x 2
// block therefore has one colour, and the expected chroma needs no averaging across the edge.
std::vector<uint8_t> RedOverBlue() {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) rgb.insert(rgb.end(), {uint8_t(y < 2 ? 255 : 0), 0, uint8_t(y < 2 ? 0 : 255)});
  return rgb;
}

// Y 81 / 41, then Cb 90 / 240, then Cr 240 / 110: the BT.601 video-range values
// of red and blue (the matrix for frames of up to 576 lines).
std::vector<uint8_t> ExpectedFrame() {
  // Planar layout: 18 * 4 = 72 luma bytes, then two chroma planes of 9 x 2, 108 bytes in all. Each
  // insert below adds one row, the red one before the blue one.
  std::vector<uint8_t> f;
  for (int y = 0; y < kH; ++y) f.insert(f.end(), kW, y < 2 ? 81 : 41);
  f.insert(f.end(), kW / 2, 90);
  f.insert(f.end(), kW / 2, 240);
  f.insert(f.end(), kW / 2, 240);
  f.insert(f.end(), kW / 2, 110);
  return f;
}

TEST(ToolConvert, PngBecomesAY4mFrameThatReadsBack) {
  if (!fs::exists(ToolPath())) GTEST_SKIP() << "tool not built at " << ToolPath();
  const fs::path png = WorkDir() / "red_over_blue.png", file = WorkDir() / "convert.y4m",
                 piped = WorkDir() / "convert_stdout.y4m";
  WriteFile(png, MakePng(kW, kH, RedOverBlue()));
  ASSERT_EQ(std::system((ToolPath() + " convert " + png.string() + " " + file.string()).c_str()), 0);
  // Standard output must carry nothing but the stream; a single progress line there would break
  // the comparison below.
  ASSERT_EQ(std::system((ToolPath() + " convert " + png.string() + " - > " + piped.string()).c_str()), 0);
  EXPECT_EQ(ReadFile(file), ReadFile(piped)) << "'-' writes the same stream to stdout";

  Y4mReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(file.string(), &error)) << error;
  EXPECT_EQ(reader.info().width, kW);
  EXPECT_EQ(reader.info().height, kH);
  std::vector<uint8_t> frame(reader.info().FrameBytes());
  ASSERT_EQ(reader.ReadFrame(frame.data(), &error), Y4mRead::kFrame) << error;
  // Compared exactly, with no tolerance for rounding.
  EXPECT_EQ(frame, ExpectedFrame());
  EXPECT_EQ(reader.ReadFrame(frame.data(), &error), Y4mRead::kEnd);
  // The 34 characters stop inside the chroma tag, so the size, the 25:1 rate and the 1:1 aspect
  // are pinned here but not the 4:2:0 variant.
  EXPECT_EQ(ReadFile(file).substr(0, 34), "YUV4MPEG2 W18 H4 F25:1 Ip A1:1 C42");
}

TEST(ToolConvert, FfmpegReadsTheStream) {
  if (!fs::exists(ToolPath())) GTEST_SKIP() << "tool not built";
  // The shell returns a non-zero status when it finds no such program, which makes this call a
  // probe.
  if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg not installed";
  const fs::path png = WorkDir() / "ff.png", y4m = WorkDir() / "ff.y4m", raw = WorkDir() / "ff.yuv";
  WriteFile(png, MakePng(kW, kH, RedOverBlue()));
  ASSERT_EQ(std::system((ToolPath() + " convert " + png.string() + " " + y4m.string()).c_str()), 0);
  // Removes the output of an earlier run, so that it cannot stand in for a file ffmpeg failed to
  // write.
  fs::remove(raw);
  // -nostdin keeps ffmpeg off the test's input. Raw yuv420p is the Y, Cb and Cr planes without any
  // header, the same layout as ExpectedFrame.
  const std::string cmd = "ffmpeg -nostdin -v error -y -i " + y4m.string() + " -f rawvideo -pix_fmt yuv420p " + raw.string();
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::string bytes = ReadFile(raw);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), ExpectedFrame());
}

}  // namespace
}  // namespace lumoconv
