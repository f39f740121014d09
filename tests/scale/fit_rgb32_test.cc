/*
 * Checks how a 32-bit image is fitted to a frame whose sides need not be multiples of 4. The
 * scaled image covers the sides rounded down to 4, and widening then fills the rest of the frame
 * in the same buffer. The scaler has to be prepared for a geometry before it is run, and both
 * steps report refusal by returning false.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "scale/fit_rgb32.h"
#include "support/compare.h"
#include "support/random.h"

namespace lumoconv2::test {
namespace {

// Widening in place repeats the last column and row of the packed image:
// slot (x, y) = packed (min(x, w4 - 1), min(y, h4 - 1)).
TEST(FitRgb32, ExtendRepeatsLastColumnAndRow) {
  Rng rng(TestSeed());
  const std::pair<int, int> sizes[] = {{4, 4}, {5, 4}, {4, 7}, {7, 7}, {8, 5}, {6, 9}, {13, 11}, {1283, 9}};
  for (const auto& [w, h] : sizes) {
    // Rounds down to a multiple of 4: a 7 x 7 frame holds a packed 4 x 4 image.
    const int w4 = w & ~3, h4 = h & ~3;
    const std::vector<uint8_t> packed = RandomBytes(rng, static_cast<std::size_t>(w4) * h4 * 4);
    std::vector<uint8_t> slot(static_cast<std::size_t>(w) * h * 4, 0xee);
    // The packed rows lie end to end, w4 * 4 bytes apart, so widening has to move them as well as
    // fill the gaps.
    std::memcpy(slot.data(), packed.data(), packed.size());
    ExtendRgb32ToFrame(slot.data(), w, h);
    std::vector<uint8_t> expected(slot.size());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        std::memcpy(&expected[(static_cast<std::size_t>(y) * w + x) * 4],
                    &packed[(static_cast<std::size_t>(y < h4 ? y : h4 - 1) * w4 + (x < w4 ? x : w4 - 1)) * 4], 4);
    EXPECT_TRUE(SameBytes(expected, slot, static_cast<std::size_t>(w) * 4, 4)) << w << "x" << h;
  }
}

TEST(FitRgb32, RefusesFramesBelowFourPixels) {
  CNewScale scaler;
  EXPECT_TRUE(PrepareFitRgb32(scaler, 64, 64, 4, 4));
  for (const auto& [w, h] : {std::pair{3, 64}, std::pair{64, 3}, std::pair{0, 0}, std::pair{-8, 8}})
    EXPECT_FALSE(PrepareFitRgb32(scaler, 64, 64, w, h)) << w << "x" << h;
  EXPECT_FALSE(PrepareFitRgb32(scaler, 3, 64, 100, 100));  // nothing to scale from
  std::vector<uint8_t> src(64 * 64 * 4, 9), dst(8 * 8 * 4, 0);
  EXPECT_TRUE(PrepareFitRgb32(scaler, 64, 64, 8, 8));
  EXPECT_FALSE(FitRgb32(scaler, nullptr, 64, dst.data(), 8, 8));
  ASSERT_TRUE(FitRgb32(scaler, src.data(), 64, dst.data(), 8, 8));
  EXPECT_EQ(dst, std::vector<uint8_t>(8 * 8 * 4, 9));  // a flat image scales to itself
}

}  // namespace
}  // namespace lumoconv2::test
