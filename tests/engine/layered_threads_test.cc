// Types 12 to 15 through engine objects: a type's output does not depend on
// what other engine objects selected before or after, and engines set up and
// filtering on two threads at once give the bytes of a run on one thread (run
// under ThreadSanitizer in CI).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine_support.h"
#include "lumoconv2/dfs_filter.h"
#include "support/compare.h"
#include "support/random.h"

namespace lumoconv2 {
namespace {

constexpr CpuFeatureFlags kAll = CPU_MMX | CPU_MMXEXT | CPU_SSE | CPU_SSE2;

struct Job {
  DFS::FilterType type;
  CpuFeatureFlags flags;
  int masks;
};

const Job kJobs[] = {
    {DFS::FT_CurveScreen, kAll, 1},       {DFS::FT_TintSoftLight, CPU_MMX, 1},  {DFS::FT_TintSoftDarken, kAll, 2},
    {DFS::FT_SoftOverlayScreen, 0, 1},    {DFS::FT_TintSoftLight, kAll, 1},     {DFS::FT_CurveScreen, 0, 1},
    {DFS::FT_SoftOverlayScreen, kAll, 1}, {DFS::FT_TintSoftDarken, CPU_MMX, 2},
};

// Runs the jobs from `first` on, wrapping around: a fresh engine per job,
// Initial, then three frames (the first one refits the 64 x 64 masks).
std::vector<std::vector<uint8_t>> RunJobs(int first, uint64_t seed) {
  constexpr int kW = 96, kH = 40;
  std::vector<std::vector<uint8_t>> out;
  for (int j = 0; j < 8; ++j) {
    const Job& job = kJobs[(first + j) % 8];
    test::Rng rng(seed + j);
    test::MaskSet masks(job.masks, 64, 64, rng);
    CDFSFilter engine(job.flags);
    if (!engine.Initial(job.type, masks.get(), 64, 64)) return {};
    for (int frame = 0; frame < 3; ++frame) {
      std::vector<uint8_t> pixels = test::RandomBytes(rng, kW * kH * 4);
      if (!engine.DoFilter(pixels.data(), kW, kH)) return {};
      out.push_back(std::move(pixels));
    }
  }
  return out;
}

TEST(LayeredThreads, TwoThreadsMatchOneThread) {
  const uint64_t seed = test::TestSeed();
  std::vector<std::vector<uint8_t>> a, b;
  std::thread first([&] { a = RunJobs(0, seed); });
  std::thread second([&] { b = RunJobs(3, seed + 100); });
  first.join();
  second.join();
  const auto aAlone = RunJobs(0, seed), bAlone = RunJobs(3, seed + 100);
  ASSERT_EQ(aAlone.size(), 24u);
  ASSERT_EQ(a.size(), aAlone.size());
  ASSERT_EQ(b.size(), bAlone.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_TRUE(test::SameBytes(aAlone[i], a[i])) << "first thread, frame " << i;
    EXPECT_TRUE(test::SameBytes(bAlone[i], b[i])) << "second thread, frame " << i;
  }
}

// Type 13 gives the same bytes whether another engine selected type 12 before
// or after it was set up.
TEST(LayeredFilters, TintSoftLightIgnoresOtherEnginesSetUps) {
  test::Rng rng(test::TestSeed());
  test::MaskSet masks(1, 64, 64, rng);
  const std::vector<uint8_t> input = test::RandomBytes(rng, 64 * 64 * 4);
  for (CpuFeatureFlags flags : {0u, static_cast<unsigned>(CPU_MMX), kAll}) {
    auto filtered = [&](CDFSFilter& engine) {
      std::vector<uint8_t> frame = input;
      EXPECT_TRUE(engine.DoFilter(frame.data(), 64, 64));
      return frame;
    };
    CDFSFilter first(flags);
    ASSERT_TRUE(first.Initial(DFS::FT_TintSoftLight, masks.get(), 64, 64));
    const std::vector<uint8_t> alone = filtered(first);

    CDFSFilter curveScreen(flags);
    ASSERT_TRUE(curveScreen.Initial(DFS::FT_CurveScreen, masks.get(), 64, 64));
    EXPECT_TRUE(test::SameBytes(alone, filtered(first))) << "type 12 selected after type 13, flags " << flags;

    CDFSFilter later(flags);
    ASSERT_TRUE(later.Initial(DFS::FT_TintSoftLight, masks.get(), 64, 64));
    EXPECT_TRUE(test::SameBytes(alone, filtered(later))) << "type 12 selected before type 13, flags " << flags;
  }
}

}  // namespace
}  // namespace lumoconv2
