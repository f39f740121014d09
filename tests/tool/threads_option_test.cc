// --threads changes how a frame is split, never the bytes: each command's output
// with one thread equals its output with several.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/random.h"
#include "tool_fixtures.h"

namespace lumoconv {
namespace {

namespace fs = std::filesystem;

TEST(ToolThreads, OutputsDoNotDependOnTheThreadCount) {
  if (!fs::exists(test::ToolPath())) GTEST_SKIP() << "tool not built";
  const fs::path dir = test::FreshDir("tool-threads");
  // Large enough to be split into several bands; even for Y4M.
  constexpr int kW = 642, kH = 418;
  lumoconv2::test::Rng rng(lumoconv2::test::TestSeed());
  std::vector<uint8_t> samples(std::size_t{kW} * kH * 3);
  // i / 3 is the pixel, so the first term grows along a row to 213 and the second down the rows to
  // 208. Their sum can pass 255 and the cast wraps it, which puts hard edges into the picture
  // beside smooth slopes and noise.
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<uint8_t>((i / 3 % kW) / 3 + (i / 3 / kW) / 2 + rng.Uniform(0, 40));
  test::WriteFile(dir / "in.png", test::MakePng(kW, kH, 3, samples));
  ASSERT_EQ(test::RunTool("convert " + (dir / "in.png").string() + " " + (dir / "in.y4m").string(),
                          dir / "err.txt").status, 0);

  struct Case {
    std::string command, out;
  };
  const std::string png = (dir / "in.png").string(), y4m = (dir / "in.y4m").string();
  const std::vector<Case> cases = {
      {"effect tint-screen " + png, "png"}, {"effect color-sketch " + png, "png"},
      {"effect fisheye " + png, "png"},     {"scale 1000x700 " + png, "png"},
      {"denoise " + y4m, "y4m"},            {"resize 320x240 " + y4m, "y4m"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string reference;
    // Neither 3 nor 7 divides the 418 rows, so equal shares are impossible. Both spellings of the
    // option, with a space and with an equals sign, are exercised.
    for (const char* threads : {"--threads 1", "--threads 3", "--threads=7"}) {
      // The name is the same for each thread count, so a run replaces the last file; its bytes are
      // therefore read before the next run.
      const fs::path out = dir / ("out" + std::to_string(i) + "." + cases[i].out);
      const test::ToolRun run = test::RunTool(std::string(threads) + " " + cases[i].command + " " + out.string(),
                                              dir / "err.txt");
      ASSERT_EQ(run.status, 0) << cases[i].command << " " << threads << ": " << run.err;
      const std::string bytes = test::ReadFile(out);
      // An empty reference marks the first run, so an empty output has to fail here; otherwise a
      // later run would be taken as the reference instead of compared.
      ASSERT_FALSE(bytes.empty()) << cases[i].command;
      if (reference.empty())
        reference = bytes;
      else
        EXPECT_TRUE(bytes == reference) << cases[i].command << " differs with " << threads;
    }
  }
}

}  // namespace
}  // namespace lumoconv
