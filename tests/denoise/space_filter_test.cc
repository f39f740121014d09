// DoSpaceFilter and SpaceFilter against a plain per-pixel model.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "lumoconv2/video_filter.h"
#include "support/compare.h"
#include "support/impl_checker.h"
#include "support/random.h"

namespace lumoconv2::test {
namespace {

// Model: interior pixels in raster order, in place, true division.
void ModelPlane(uint8_t* p, int w, int h) {
  // A plane under 3 pixels wide or high has no interior and stays as it is.
  for (int y = 1; y + 1 < h; ++y)
    for (int x = 1; x + 1 < w; ++x) {
      const int c = p[y * w + x];
      int d = 0, s = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          if (!dx && !dy) continue;
          // Being in place, the row above and the pixel to the left are already filtered, while
          // the others still hold input values. Another visiting order would give other results.
          const int v = p[(y + dy) * w + x + dx];
          d += std::abs(c - v);
          s += v;
        }
      // The weights are 4 for the centre and 1 for each of 8 neighbours, 12 in all, and the 6
      // rounds to nearest. The test is strict, so a difference sum of exactly 80 leaves the pixel
      // alone.
      if (d < 80) p[y * w + x] = static_cast<uint8_t>((4 * c + s + 6) / 12);
    }
}

// The second chroma plane starts at l + l / 4 even for odd sizes. At 5 x 5 the 2 x 2 planes start
// at 25 and 31, leaving bytes 29 and 30 between them untouched.
std::vector<uint8_t> ModelFrame(std::vector<uint8_t> f, int w, int h) {
  const std::size_t l = static_cast<std::size_t>(w) * h;
  ModelPlane(f.data(), w, h);
  ModelPlane(f.data() + l, w / 2, h / 2);
  ModelPlane(f.data() + l + l / 4, w / 2, h / 2);
  return f;
}

// Low noise around a few levels with some sharp steps: both branches of the rule.
std::vector<uint8_t> NoisyFrame(Rng& rng, int w, int h) {
  std::vector<uint8_t> f(static_cast<std::size_t>(w) * h * 3 / 2);
  const int base = rng.Uniform(20, 200);
  for (std::size_t i = 0; i < f.size(); ++i) {
    // Runs of seven samples are raised by 40. Before noise, a pixel beside a vertical step has
    // three neighbours across it, a sum of 120, so it is kept.
    int v = base + rng.Uniform(-12, 12) + ((i / 7) % 5 == 0 ? 40 : 0);
    if (rng.Uniform(0, 50) == 0) v = rng.Uniform(0, 255);
    f[i] = static_cast<uint8_t>(std::min(255, std::max(0, v)));
  }
  return f;
}

TEST(DenoiseSpatial, CentreRuleOnThreeByThree) {
  struct Case { int centre, around, expected; };
  // Centre 9 over 0 sums to 72 and gives 42 / 12 = 3, while 10 sums to 80 and is kept. Centre 0
  // among 6 sums to 48 and gives 54 / 12 = 4.
  const Case cases[] = {{9, 0, 3}, {10, 0, 10}, {12, 10, 11}, {255, 0, 255}, {0, 6, 4}};
  for (const Case& k : cases) {
    // 3 x 3 luma, 1 x 1 chroma planes: 13 bytes.
    std::vector<uint8_t> f(13, static_cast<uint8_t>(k.around));
    // Byte 4 is the only interior pixel of the 3 x 3 plane.
    f[4] = static_cast<uint8_t>(k.centre);
    CVideoFilter filter(1, 0);
    EXPECT_EQ(filter.DoSpaceFilter(f.data(), 3, 3), 1);
    for (int i = 0; i < 13; ++i)
      EXPECT_EQ(f[i], i == 4 ? k.expected : k.around) << "centre " << k.centre << " byte " << i;
  }
}

TEST(DenoiseSpatial, UniformAndIsolatedDotUnchanged) {
  const int w = 24, h = 16;
  for (int dot : {0, 1}) {
    std::vector<uint8_t> f(w * h * 3 / 2, dot ? 0 : 77);
    // The dot adds 255 to the difference sum of each neighbour, so they are kept as well as the
    // dot itself. In the uniform case 77 yields 930 / 12 = 77.
    if (dot) f[5 * w + 9] = 255;
    const std::vector<uint8_t> before = f;
    CVideoFilter filter(0, 0);
    EXPECT_EQ(filter.DoSpaceFilter(f.data(), w, h), 1);
    EXPECT_TRUE(SameBytes(before, f));
  }
}

// Random sizes including odd ones and widths where w - 2 is not a multiple of
// six; borders are checked on their own as well.
TEST(DenoiseSpatial, FramesMatchModelAndKeepBorders) {
  Rng rng(TestSeed());
  for (int trial = 0; trial < 60; ++trial) {
    // The first 20 trials step through widths 3 to 22, which covers each remainder of w - 2 by
    // six.
    const int w = trial < 20 ? 3 + trial : rng.Uniform(1, 90), h = rng.Uniform(1, 40);
    std::vector<uint8_t> f = NoisyFrame(rng, w, h);
    const std::vector<uint8_t> in = f, expected = ModelFrame(f, w, h);
    CVideoFilter filter(1, 0);
    ASSERT_EQ(filter.DoSpaceFilter(f.data(), w, h), 1);
    ASSERT_TRUE(SameBytes(expected, f)) << w << "x" << h;
    const std::size_t l = static_cast<std::size_t>(w) * h;
    const std::size_t offsets[3] = {0, l, l + l / 4};
    for (int k = 0; k < 3; ++k) {
      const int pw = k ? w / 2 : w, ph = k ? h / 2 : h;
      for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
          // Compared with the input rather than the model, so a mistake shared by model and filter
          // would still show here.
          if (x == 0 || y == 0 || x == pw - 1 || y == ph - 1) {
            ASSERT_EQ(f[offsets[k] + y * pw + x], in[offsets[k] + y * pw + x])
                << "border of plane " << k << " at " << x << "," << y << " in " << w << "x" << h;
          }
        }
    }
    // Odd sizes leave bytes over: a 5 x 5 frame has 37, and its last plane ends at 35.
    for (std::size_t i = offsets[2] + static_cast<std::size_t>(w / 2) * (h / 2); i < f.size(); ++i)
      ASSERT_EQ(f[i], in[i]) << "past the last plane";
  }
}

TEST(DenoiseSpatial, SpaceFilterDoesSixPixels) {
  Rng rng(TestSeed());
  const int w = 10, h = 3;
  std::vector<uint8_t> rows(w * h);
  for (auto& v : rows) v = static_cast<uint8_t>(100 + rng.Uniform(-8, 8));
  std::vector<uint8_t> expected = rows;
  // The model on the full 10-wide rows would filter columns 1 to 8, two more than one call should.
  std::vector<uint8_t> view(8 * 3);  // the model on an 8-wide view filters columns 1..6
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 8; ++x) view[y * 8 + x] = rows[y * w + x];
  ModelPlane(view.data(), 8, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < w; ++x) {
      // Columns 8 and 9 are expected to keep their input values.
      expected[y * w + x] = x < 8 ? view[y * 8 + x] : rows[y * w + x];
    }
  // The pointer is the first pixel to filter, row 1 column 1, so its neighbours above and to the
  // left exist.
  CVideoFilter::SpaceFilter(rows.data() + w + 1, w);
  EXPECT_TRUE(SameBytes(expected, rows, w));
}

TEST(DenoiseSpatial, SmallAndInvalidFrames) {
  CVideoFilter filter(1, 0);
  // With a side under 3 there is nothing to filter, yet the call still counts as a success.
  for (auto [w, h] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{2, 9}, std::pair{9, 2}}) {
    // The extra byte lies past the frame and is compared too.
    std::vector<uint8_t> f(w * h * 3 / 2 + 1, 7);
    f[0] = 200;
    const std::vector<uint8_t> before = f;
    EXPECT_EQ(filter.DoSpaceFilter(f.data(), w, h), 1) << w << "x" << h;
    EXPECT_TRUE(SameBytes(before, f));
  }
  std::vector<uint8_t> f(64, 5);
  // A null buffer or a size that is not positive is refused with 0.
  EXPECT_EQ(filter.DoSpaceFilter(nullptr, 4, 4), 0);
  EXPECT_EQ(filter.DoSpaceFilter(f.data(), 0, 4), 0);
  EXPECT_EQ(filter.DoSpaceFilter(f.data(), 4, -1), 0);
}

TEST(DenoiseSpatial, VectorImplementationAgrees) {
  CheckOptions options;
  // Tall enough for the vector lanes to go on to later rows within a plane;
  // widths on both sides of the fewest pieces that allow it (SSE2 and AVX2,
  // luma and chroma).
  options.maxHeight = 90;
  options.maxWidth = 1100;
  options.sweepWidths = {1,   2,   3,   4,   7,   8,   9,   16,  17,  18,  19,  33,  34,  35,  64,
                         65,  130, 242, 243, 484, 486, 498, 499, 514, 531, 996, 998, 1040};
  // The mask is not used here, so the frame depends only on the generator and the size.
  const Producer produce = [](Rng& rng, int w, int h, uint32_t) {
    std::vector<uint8_t> f = NoisyFrame(rng, w, h);
    CVideoFilter filter(1, 0);
    filter.DoSpaceFilter(f.data(), w, h);
    return f;
  };
  ExpectImplementationsAgree("denoise_spatial", options, produce);
}

}  // namespace
}  // namespace lumoconv2::test
