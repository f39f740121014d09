/*
 * Checks BoxBlurPlane, which blurs a byte plane in place, for odd box sizes. Random planes are
 * compared with a slow direct reference, flat planes with values worked out by hand, and the
 * implementations with one another. The first test switches the implementation mask as it goes and
 * restores the suite's limit at the end.
 */
#include "engine/box_blur.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/cpu.h"
#include "support/compare.h"
#include "support/impl_checker.h"
#include "support/random.h"

namespace lumoconv2 {
namespace {

using test::Rng;

// Direct n x n sums of the original plane; (S * M) >> 32 with M = (2^32 - 1) / n^2.
std::vector<uint8_t> BruteForceBlur(const std::vector<uint8_t>& plane, int width, int height, int n) {
  // Starting from a copy keeps the h-wide border, and any plane smaller than the box, unchanged.
  std::vector<uint8_t> out = plane;
  if (width < n || height < n) return out;
  const int h = n / 2;
  // The division rounds down, so n * n * m stays below 2^32 and a flat window of v > 0 yields v -
  // 1. For n = 3, m is 477218588 and nine times that is 2^32 - 4.
  const uint64_t m = 0xFFFFFFFFull / static_cast<uint64_t>(n * n);
  for (int y = h; y < height - h; ++y) {
    for (int x = h; x < width - h; ++x) {
      uint64_t sum = 0;
      for (int dy = -h; dy <= h; ++dy)
        for (int dx = -h; dx <= h; ++dx) sum += plane[(y + dy) * width + (x + dx)];
      out[y * width + x] = static_cast<uint8_t>((sum * m) >> 32);
    }
  }
  return out;
}

TEST(BoxBlurPlane, MatchesBruteForceMeanOnRandomPlanes) {
  struct Case {
    int n, width, height;
  };
  // Sizes at, just above and well above the box, and frames smaller than it.
  const Case cases[] = {{3, 3, 3},   {3, 17, 5},   {5, 40, 9},   {29, 29, 29}, {29, 30, 31}, {29, 61, 33},
                        {29, 28, 40}, {49, 49, 49}, {49, 50, 51}, {49, 83, 52}, {49, 48, 60}, {49, 60, 48}};
  Rng rng(test::TestSeed());
  for (const auto& impl : test::MachineImplementations()) {
    SetImplementationMask(impl.mask);
    for (const Case& c : cases) {
      for (int trial = 0; trial < 3; ++trial) {
        std::vector<uint8_t> plane = test::RandomBytes(rng, static_cast<std::size_t>(c.width) * c.height);
        // Must be computed before the call below, which overwrites plane.
        const std::vector<uint8_t> expected = BruteForceBlur(plane, c.width, c.height, c.n);
        BoxBlurPlane(plane.data(), c.width, c.height, c.n);
        EXPECT_TRUE(test::SameBytes(expected, plane, c.width))
            << impl.name << " n=" << c.n << " " << c.width << "x" << c.height;
      }
    }
  }
  SetImplementationMask(test::SuiteImplementationLimit());
}

TEST(BoxBlurPlane, FlatWindowLosesOneStepAndBorderKeepsItsBytes) {
  for (const int v : {0, 1, 128, 255}) {
    const int w = 40, hgt = 33, n = 29, h = 14;
    std::vector<uint8_t> plane(w * hgt, static_cast<uint8_t>(v));
    BoxBlurPlane(plane.data(), w, hgt, n);
    for (int y = 0; y < hgt; ++y) {
      for (int x = 0; x < w; ++x) {
        // With these sizes the interior is x 14..25 and y 14..18.
        const bool interior = x >= h && x < w - h && y >= h && y < hgt - h;
        const int expected = interior && v > 0 ? v - 1 : v;
        ASSERT_EQ(plane[y * w + x], expected) << "v=" << v << " at " << x << "," << y;
      }
    }
  }
}

TEST(BoxBlurPlane, ImplementationsAgree) {
  test::CheckOptions options;
  options.trials = 24;
  options.minWidth = 45;
  options.maxWidth = 140;
  options.minHeight = 45;
  options.maxHeight = 70;
  // With the 49 box a width w has w - 48 interior columns: none at 48, one at 49, 16 at 64, 17 at
  // 65.
  options.sweepWidths = {48, 49, 50, 51, 57, 64, 65, 66, 81, 82, 97};
  test::ExpectImplementationsAgree(
      "BoxBlurPlane", options,
      [](Rng& rng, int width, int height, uint32_t) {
        std::vector<uint8_t> plane = test::RandomBytes(rng, static_cast<std::size_t>(width) * height);
        BoxBlurPlane(plane.data(), width, height, rng.Coin() ? 49 : 29);
        return plane;
      },
      1);
}

}  // namespace
}  // namespace lumoconv2
