// With stream overlap on, a Y4M stream reads and writes the same bytes and the
// same results (frames, end, a damaged frame's message, in order) as without.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/random.h"
#include "tool_fixtures.h"
#include "y4m.h"

namespace lumoconv {
namespace {

namespace fs = std::filesystem;

struct Copied {
  std::vector<Y4mRead> results;
  std::string lastError, output;
};

// Copies `in` frame by frame to `out`, recording every read result.
Copied CopyStream(const fs::path& in, const fs::path& out) {
  Copied c;
  Y4mReader reader;
  EXPECT_TRUE(reader.Open(in.string(), &c.lastError)) << c.lastError;
  Y4mWriter writer;
  EXPECT_TRUE(writer.Open(out.string(), reader.info(), &c.lastError)) << c.lastError;
  std::vector<uint8_t> frame(reader.info().FrameBytes());
  for (;;) {
    const Y4mRead got = reader.ReadFrame(frame.data(), &c.lastError);
    c.results.push_back(got);
    if (got != Y4mRead::kFrame) break;
    EXPECT_TRUE(writer.WriteFrame(frame.data(), &c.lastError));
  }
  std::string error;
  EXPECT_TRUE(writer.Close(&error)) << error;
  c.output = test::ReadFile(out);
  return c;
}

TEST(StreamOverlapThreads, SameFramesResultsAndMessages) {
  const fs::path dir = test::FreshDir("stream-overlap");
  lumoconv2::test::Rng rng(lumoconv2::test::TestSeed());
  constexpr int kW = 16, kH = 8;
  const std::size_t frameBytes = kW * kH * 3 / 2;
  std::string good = "YUV4MPEG2 W16 H8 F25:1 Ip A1:1 C420jpeg\n";
  for (int f = 0; f < 7; ++f) {
    good += "FRAME\n";
    for (std::size_t i = 0; i < frameBytes; ++i) good += static_cast<char>(rng.Byte());
  }
  test::WriteFile(dir / "good.y4m", good);
  // The same stream cut inside its fifth frame.
  test::WriteFile(dir / "cut.y4m", good.substr(0, good.size() - 3 * (6 + frameBytes) + 40));
  for (const char* name : {"good.y4m", "cut.y4m"}) {
    SetStreamOverlap(false);
    const Copied direct = CopyStream(dir / name, dir / "direct.y4m");
    SetStreamOverlap(true);
    const Copied overlapped = CopyStream(dir / name, dir / "overlapped.y4m");
    SetStreamOverlap(false);
    EXPECT_EQ(overlapped.results, direct.results) << name;
    EXPECT_EQ(overlapped.lastError, direct.lastError) << name;
    EXPECT_TRUE(overlapped.output == direct.output) << name;
    EXPECT_GE(direct.results.size(), 5u) << name;
  }
}

}  // namespace
}  // namespace lumoconv
