// The lumoconv tool's files: inputs are never overwritten, a failed run leaves
// nothing behind, "-" is standard input and output for every format, streams
// without frames, and PNG headers bounded before pixels are taken.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tool_fixtures.h"

namespace lumoconv {
namespace {

using namespace test;

// 8x8 4:2:0 frames: 64 + 2 * 16 bytes.
constexpr std::size_t kFrameBytes = 96;
// The header expected from the tool for 8x8 streams: the inputs carry no colour range, and the
// output adds XCOLORRANGE=LIMITED. It is 59 bytes long, which the size checks below build on.
const std::string kHeader = "YUV4MPEG2 W8 H8 F25:1 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED\n";

// Returns n frames without a stream header, 6 + 96 bytes each, so the caller puts its own header
// in front. Samples stay in 16..215, and the step of 13 for each frame makes neighbours differ:
// frame 0 starts with 16, frame 1 with 29.
std::string Frames(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += "FRAME\n";
    for (std::size_t k = 0; k < kFrameBytes; ++k) s += static_cast<char>(16 + (k * 7 + i * 13) % 200);
  }
  return s;
}

// A 64x64 RGBA PNG (mask and overlay sized) with a gradient.
std::string GradientPng() {
  std::vector<uint8_t> px;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) px.insert(px.end(), {uint8_t(x * 4), uint8_t(y * 4), 128, uint8_t(255 - x)});
  return MakePng(64, 64, 4, px);
}

class ToolFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(ToolPath())) GTEST_SKIP() << "tool not built at " << ToolPath();
    dir_ = FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    WriteFile(dir_ / "a.y4m", "YUV4MPEG2 W8 H8 F25:1 Ip A1:1 C420jpeg\n" + Frames(3));
    WriteFile(dir_ / "a.png", GradientPng());
  }
  // The quotes are for the shell that runs the arguments. Names such as ./a.y4m and frames/ keep
  // their dot and slash, since the path is not normalized.
  std::string P(const std::string& name) const { return "'" + (dir_ / name).string() + "'"; }
  // The message file lies beside dir_, not in it, because the tests compare whole listings of
  // dir_.
  ToolRun Run(const std::string& args) const { return RunTool(args, dir_.parent_path() / (dir_.filename().string() + ".err")); }
  // The run fails with exit status 1 and a message holding `message`.
  void ExpectFailure(const std::string& args, const std::string& message) const {
    const ToolRun run = Run(args);
    // Exactly 1 is required, so another non-zero status does not pass for an orderly failure.
    EXPECT_EQ(run.status, 1) << args;
    EXPECT_NE(run.err.find(message), std::string::npos) << args << ": " << run.err;
  }

  fs::path dir_;
};

TEST_F(ToolFiles, AnOutputThatIsAnInputIsRefusedAndTheInputStaysIntact) {
  fs::create_symlink("a.y4m", dir_ / "link.y4m");
  fs::create_symlink("a.png", dir_ / "link.png");
  const std::string y4m = ReadFile(dir_ / "a.y4m"), png = ReadFile(dir_ / "a.png");
  const std::vector<std::string> commands = {
      "denoise " + P("a.y4m") + " " + P("a.y4m"),
      "denoise " + P("a.y4m") + " " + P("./a.y4m"),
      "resize 16x16 " + P("a.y4m") + " " + P("link.y4m"),
      "convert " + P("a.y4m") + " " + P("a.y4m"),
      "overlay --overlay " + P("a.png") + " " + P("a.y4m") + " " + P("a.y4m"),
      "resize 16x16 " + P("a.png") + " " + P("link.png"),
      "scale 16x16 " + P("a.png") + " " + P("a.png"),
      "convert " + P("a.png") + " " + P("a.png"),
      "effect pinch " + P("a.png") + " " + P("./a.png"),
      "effect curve-multiply " + P("link.png") + " " + P("link.png") + " --mask " + P("a.png"),
      "overlay --overlay " + P("a.png") + " " + P("a.png") + " " + P("a.png"),
  };
  for (const std::string& c : commands) {
    ExpectFailure(c, "is the same file as the input");
    ASSERT_EQ(ReadFile(dir_ / "a.y4m"), y4m) << c << " changed the input";
    ASSERT_EQ(ReadFile(dir_ / "a.png"), png) << c << " changed the input";
  }
  EXPECT_EQ(Listing(dir_), (std::vector<std::string>{"a.png", "a.y4m", "link.png", "link.y4m"}));
}

TEST_F(ToolFiles, AFailedRunLeavesNothingAndAnExistingOutputUntouched) {
  // Two good frames, then a damaged one.
  WriteFile(dir_ / "bad.y4m", "YUV4MPEG2 W8 H8 F25:1 Ip A1:1 C420jpeg\n" + Frames(2) + "FRAME\nshort");
  WriteFile(dir_ / "old.y4m", "keep me");
  // Outputs are new names, the existing old.y4m and a folder that does not exist yet; the listing
  // has to stay equal in each case, so a folder made for the frames must go too.
  const std::vector<std::string> commands = {
      "denoise " + P("bad.y4m") + " " + P("o.y4m"),
      "denoise " + P("bad.y4m") + " " + P("old.y4m"),
      "resize 16x16 " + P("bad.y4m") + " " + P("o.y4m"),
      "overlay --overlay " + P("a.png") + " " + P("bad.y4m") + " " + P("old.y4m"),
      "convert " + P("bad.y4m") + " " + P("o.y4m"),
      "convert " + P("bad.y4m") + " " + P("o.png"),
      "convert " + P("bad.y4m") + " " + P("frames/"),
      "convert " + P("bad.y4m") + " " + P("o.yuv") + " --format yuy2",
  };
  const auto before = Listing(dir_);
  for (const std::string& c : commands) {
    ExpectFailure(c, "frame 3: truncated");
    EXPECT_EQ(Listing(dir_), before) << c << " left a file behind";
  }
  EXPECT_EQ(ReadFile(dir_ / "old.y4m"), "keep me");

  // Frames into an existing folder: none of them is put in place.
  fs::create_directory(dir_ / "frames");
  WriteFile(dir_ / "frames" / "frame_000001.png", "old frame");
  EXPECT_EQ(Run("convert " + P("bad.y4m") + " " + P("frames")).status, 1);
  // Two frames are good here, so a tool that put each in place as it came would change this
  // folder.
  EXPECT_EQ(Listing(dir_ / "frames"), std::vector<std::string>{"frame_000001.png"});
  EXPECT_EQ(ReadFile(dir_ / "frames" / "frame_000001.png"), "old frame");
}

TEST_F(ToolFiles, AnInterruptedRunLeavesNothing) {
  const auto before = Listing(dir_);
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child reads the pipe as standard input and closes its copy of the write end; while it held
  // that, it could not see the end of its own input.
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_addclose(&actions, input[1]);
  // argv takes writable char pointers, so the words live in strings that outlast the spawn. No
  // shell stands between, so pid is the tool itself and the signal reaches it.
  std::string tool = ToolPath(), command = "denoise", in = "-", out = (dir_ / "o.y4m").string();
  char* argv[] = {tool.data(), command.data(), in.data(), out.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);
  ASSERT_EQ(spawned, 0);
  // A header and a frame, then the stream stalls with the output open.
  const std::string stream = "YUV4MPEG2 W8 H8 F25:1 Ip A1:1 C420jpeg\n" + Frames(1);
  // The 141 bytes fit in the pipe's buffer, so this write does not wait for the child.
  EXPECT_EQ(write(input[1], stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
  bool open = false;
  // Waits up to 500 * 10 ms, about 5 s, for the temporary file, so that the signal comes while an
  // output is really open.
  for (int i = 0; i < 500 && !open; ++i) {
    for (const std::string& name : Listing(dir_)) open = open || name.rfind(".o.y4m.", 0) == 0;
    if (!open) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGTERM);
  int status = 0;
  // The listing is final only once the child has been reaped. The write end is closed after that:
  // closed earlier, the tool could stop at the end of its input instead of at the signal.
  waitpid(pid, &status, 0);
  close(input[1]);
  // Checked only now, so that a failure leaves no child or descriptor behind.
  ASSERT_TRUE(open) << "the temporary output never appeared";
  // The tool must still die of SIGTERM, not exit with a code of its own, even though its temporary
  // file has to be gone.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  EXPECT_EQ(Listing(dir_), before);
}

TEST_F(ToolFiles, DenoiseOnAPipeWritesEveryGoodFrameBeforeFailing) {
  // FRAMX has the length of FRAME, so only the text gives it away.
  WriteFile(dir_ / "bad.y4m", "YUV4MPEG2 W8 H8 F25:1 Ip A1:1 C420jpeg\n" + Frames(2) + "FRAMX\n");
  for (const char* filters : {"", "--temporal"}) {
    // The shell creates out.y4m, so the good frames stay there although the status is 1; an output
    // that the tool opens by name is dropped instead.
    ExpectFailure(std::string("denoise ") + filters + " - - < " + P("bad.y4m") + " > " + P("out.y4m"),
                  "frame 3: malformed frame header");
    // The temporal filter holds each frame back by one: the second comes out too.
    const std::string out = ReadFile(dir_ / "out.y4m");
    // 59 + 2 * (6 + 96) = 263 bytes: the header and two frames, with nothing of the third.
    EXPECT_EQ(out.size(), kHeader.size() + 2 * (6 + kFrameBytes)) << filters;
    EXPECT_EQ(out.substr(0, kHeader.size()), kHeader);
  }
}

TEST_F(ToolFiles, AStreamWithoutFramesGivesAnOutputWithoutFrames) {
  WriteFile(dir_ / "empty.y4m", "YUV4MPEG2 W8 H8 F25:1 Ip A1:1 C420jpeg\n");
  const std::string resized = "YUV4MPEG2 W16 H16 F25:1 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED\n";
  struct Case {
    std::string args, output, expected;
  };
  // Raw uyvy has no header, so a stream without frames becomes an empty file there.
  const Case cases[] = {
      {"denoise " + P("empty.y4m") + " " + P("o.y4m"), "o.y4m", kHeader},
      {"denoise - " + P("o.y4m") + " < " + P("empty.y4m"), "o.y4m", kHeader},
      {"resize 16x16 " + P("empty.y4m") + " " + P("o.y4m"), "o.y4m", resized},
      {"convert " + P("empty.y4m") + " " + P("o.y4m"), "o.y4m", kHeader},
      {"convert " + P("empty.y4m") + " - > " + P("o.y4m"), "o.y4m", kHeader},
      {"convert " + P("empty.y4m") + " " + P("o.uyvy") + " --format uyvy", "o.uyvy", ""},
      {"overlay --overlay " + P("a.png") + " " + P("empty.y4m") + " " + P("o.y4m"), "o.y4m", kHeader},
  };
  for (const Case& c : cases) {
    // Cases share output names; without this an earlier output could satisfy the check.
    fs::remove(dir_ / c.output);
    const ToolRun run = Run(c.args);
    EXPECT_EQ(run.status, 0) << c.args << ": " << run.err;
    // Needed besides the content check, as the raw case expects an empty string, which a missing
    // file might also give.
    ASSERT_TRUE(fs::exists(dir_ / c.output)) << c.args;
    EXPECT_EQ(ReadFile(dir_ / c.output), c.expected) << c.args;
  }
  // With no frame to write, the folder must still be created.
  EXPECT_EQ(Run("convert " + P("empty.y4m") + " " + P("frames/")).status, 0);
  EXPECT_TRUE(fs::is_directory(dir_ / "frames") && fs::is_empty(dir_ / "frames"));
}

TEST_F(ToolFiles, DashIsStandardInputAndOutputForEveryFormat) {
  struct Case {
    std::string files, piped;  // the same command on files and through pipes
  };
  const Case cases[] = {
      {"effect pinch " + P("a.png") + " " + P("f.png"), "effect pinch - - < " + P("a.png") + " > " + P("p.png")},
      {"scale 32x32 " + P("a.png") + " " + P("f.png"), "scale 32x32 - - < " + P("a.png") + " > " + P("p.png")},
      {"resize 32x32 " + P("a.png") + " " + P("f.png"), "resize 32x32 - - < " + P("a.png") + " > " + P("p.png")},
      {"overlay --overlay " + P("a.png") + " " + P("a.png") + " " + P("f.png"),
       "overlay --overlay " + P("a.png") + " - - < " + P("a.png") + " > " + P("p.png")},
      {"effect curve-multiply " + P("a.png") + " " + P("f.png") + " --mask " + P("a.png"),
       "effect curve-multiply " + P("a.png") + " " + P("p.png") + " --mask - < " + P("a.png")},
  };
  for (const Case& c : cases) {
    fs::remove(dir_ / "f.png");
    fs::remove(dir_ / "p.png");
    const ToolRun files = Run(c.files), piped = Run(c.piped);
    ASSERT_EQ(files.status, 0) << c.files << ": " << files.err;
    ASSERT_EQ(piped.status, 0) << c.piped << ": " << piped.err;
    EXPECT_EQ(ReadFile(dir_ / "p.png"), ReadFile(dir_ / "f.png")) << c.piped;
    EXPECT_FALSE(fs::exists(fs::current_path() / "-")) << c.piped << " wrote a file named -";
  }
  // convert: a PNG on standard input; raw packed frames in and out.
  const Case converts[] = {
      {"convert " + P("a.png") + " " + P("f.y4m"), "convert - " + P("p.y4m") + " < " + P("a.png")},
      {"convert " + P("a.y4m") + " " + P("f.yuv") + " --format uyvy",
       "convert " + P("a.y4m") + " - --format uyvy > " + P("p.yuv")},
      {"convert " + P("f.yuv") + " " + P("g.y4m") + " --format uyvy --size 8x8",
       "convert - - --format uyvy --size 8x8 < " + P("p.yuv") + " > " + P("q.y4m")},
  };
  // Order matters: the third case reads the f.yuv and p.yuv that the second one writes. Raw frames
  // carry no size, hence its --size 8x8.
  for (const Case& c : converts) {
    const ToolRun files = Run(c.files), piped = Run(c.piped);
    ASSERT_EQ(files.status, 0) << c.files << ": " << files.err;
    ASSERT_EQ(piped.status, 0) << c.piped << ": " << piped.err;
  }
  EXPECT_EQ(ReadFile(dir_ / "p.y4m"), ReadFile(dir_ / "f.y4m"));
  EXPECT_EQ(ReadFile(dir_ / "p.yuv"), ReadFile(dir_ / "f.yuv"));
  // Packed 4:2:2 takes two bytes per pixel: 3 frames of 128 bytes are 384.
  EXPECT_EQ(ReadFile(dir_ / "p.yuv").size(), 3u * 8 * 8 * 2);
  EXPECT_EQ(ReadFile(dir_ / "q.y4m"), ReadFile(dir_ / "g.y4m"));
  EXPECT_EQ(ReadFile(dir_ / "q.y4m").size(), kHeader.size() + 3 * (6 + kFrameBytes));
}

// A PNG header claiming width x height over IDAT data that cannot hold it.
std::string HeaderOnlyPng(uint32_t width, uint32_t height) {
  // After the sizes come bit depth 8, colour type 2 (RGB) and three zeros. The length 5 is given
  // because the zeros would end a C string.
  const std::string ihdr = Be32(width) + Be32(height) + std::string("\x08\x02\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + PngChunk("IDAT", StoredZlib(std::string(6, '\0'))) +
         PngChunk("IEND", "");
}

TEST_F(ToolFiles, PngHeadersAreBoundedBeforeThePixelsAreTaken) {
  const std::string small = HeaderOnlyPng(16000, 16000);
  // The sum is 8 for the signature, 25 for IHDR, 29 for IDAT and 12 for IEND.
  ASSERT_EQ(small.size(), 74u);  // the size from the report of the fault
  WriteFile(dir_ / "claims.png", small);
  // This image and the next carry all their samples, so the size limit alone refuses them; 16385
  // is one past it.
  WriteFile(dir_ / "wide.png", MakePng(20000, 100, 1, std::vector<uint8_t>(20000 * 100, 90)));
  WriteFile(dir_ / "tall.png", MakePng(1, 16385, 1, std::vector<uint8_t>(16385, 90)));
  // 16000 rows of a filter byte and 48000 samples: 768016000 bytes of image data.
  const std::string claims = "claims.png: damaged PNG (the header claims 16000x16000, 768016000 bytes of image "
                             "data, more than a file of 74 bytes can hold)";
  struct Case {
    std::string args, message;
  };
  // The same false claim is met as input, overlay, mask and standard input, where the message has
  // no file name to show.
  const Case cases[] = {
      {"effect gray-sketch " + P("claims.png") + " " + P("o.png"), claims},
      {"overlay --overlay " + P("claims.png") + " " + P("a.png") + " " + P("o.png"), claims},
      {"effect curve-multiply " + P("a.png") + " " + P("o.png") + " --mask " + P("claims.png"), claims},
      {"effect pinch - " + P("o.png") + " < " + P("claims.png"), "<stdin>: damaged PNG (the header claims 16000x16000"},
      {"scale 64x64 " + P("wide.png") + " " + P("o.png"), "wide.png: image 20000x100 is over the size limit of 16384x16384"},
      {"convert " + P("tall.png") + " " + P("o.y4m"), "tall.png: image 1x16385 is over the size limit of 16384x16384"},
  };
  for (const Case& c : cases) ExpectFailure(c.args, c.message);
  // A chunk claiming 1.6 GB in a 61-byte file: refused before libpng sizes a
  // buffer by it.
  const std::string ihdr = Be32(5) + Be32(2) + std::string("\x08\x02\x00\x00\x00", 5);
  // The zTXt chunk is spelled out because its length must not match its data: 0x62d78997 is
  // 1658292631, while 8 bytes follow the type.
  WriteFile(dir_ / "chunk.png", std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + Be32(0x62d78997) +
                                    "zTXt" + std::string(8, 'x'));
  ExpectFailure("scale 8x8 " + P("chunk.png") + " " + P("o.png"),
                "chunk.png: damaged PNG (chunk zTXt claims 1658292631 bytes and a checksum, more than the 8 bytes "
                "left in the file)");
  // At the limit the image is read.
  WriteFile(dir_ / "limit.png", MakePng(16384, 4, 1, std::vector<uint8_t>(16384 * 4, 90)));
  const ToolRun run = Run("scale 64x4 " + P("limit.png") + " " + P("o.png"));
  EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
}  // namespace lumoconv
