// Types 12 to 15 set up and filtering on two threads at once give the bytes of
// a run on one thread (run under ThreadSanitizer in CI).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/layered_filters.h"
#include "support/compare.h"
#include "support/random.h"

namespace lumoconv2 {
namespace {

struct Job {
  void (*setUp)();
  FilterKernel kernel;
};

const Job kJobs[] = {
    {SetUpCurveScreen, CurveScreenSse2},        {SetUpTintSoftLight, TintSoftLightMmx},
    {SetUpTintSoftDarken, TintSoftDarkenSse2},  {SetUpSoftOverlayScreen, SoftOverlayScreenPlain},
    {SetUpTintSoftLight, TintSoftLightSse2},    {SetUpCurveScreen, CurveScreenPlain},
    {SetUpSoftOverlayScreen, SoftOverlayScreenSse2}, {SetUpTintSoftDarken, TintSoftDarkenPlain},
};

// Runs the jobs from `first` on, wrapping around: set-up, then three frames.
std::vector<std::vector<uint8_t>> RunJobs(int first, uint64_t seed) {
  constexpr int kW = 96, kH = 40;
  std::vector<std::vector<uint8_t>> out;
  for (int j = 0; j < 8; ++j) {
    const Job& job = kJobs[(first + j) % 8];
    test::Rng rng(seed + j);
    std::vector<uint8_t> slots[4];
    unsigned char* masks[4];
    for (int s = 0; s < 4; ++s) {
      slots[s] = test::RandomBytes(rng, kW * kH * 4);
      masks[s] = slots[s].data();
    }
    job.setUp();
    for (int frame = 0; frame < 3; ++frame) {
      std::vector<uint8_t> pixels = test::RandomBytes(rng, kW * kH * 4);
      job.kernel(pixels.data(), kW, kH, masks);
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
  ASSERT_EQ(a.size(), aAlone.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_TRUE(test::SameBytes(aAlone[i], a[i])) << "first thread, frame " << i;
    EXPECT_TRUE(test::SameBytes(bAlone[i], b[i])) << "second thread, frame " << i;
  }
}

}  // namespace
}  // namespace lumoconv2
