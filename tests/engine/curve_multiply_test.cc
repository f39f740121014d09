#include <gtest/gtest.h>

#include <vector>

#include "common/cpu.h"
#include "engine/curve_multiply.h"
#include "support/compare.h"
#include "support/guarded_buffer.h"
#include "support/impl_checker.h"
#include "support/random.h"

namespace lumoconv2::test {
namespace {

using Kernel = void (*)(unsigned char*, int, int, unsigned char**);
struct Variant {
  const char* name;
  Kernel kernel;
};
const Variant kVariants[] = {
    {"plain", CurveMultiplyVariantPlain}, {"mmx", CurveMultiplyVariantMmx}, {"sse2", CurveMultiplyVariantSse2}};
const Variant kCurveOnlyVariants[] = {{"mmx", CurveMultiplyVariantMmx}, {"sse2", CurveMultiplyVariantSse2}};

// Runs a kernel on `frame` (w x h) with one mask slot plus three scratch slots.
void RunKernel(Kernel k, std::vector<uint8_t>& frame, int w, int h, std::vector<uint8_t> mask) {
  std::vector<uint8_t> scratch(mask.size() * 3);
  unsigned char* slots[4] = {mask.data(), scratch.data(), scratch.data() + mask.size(),
                             scratch.data() + 2 * mask.size()};
  k(frame.data(), w, h, slots);
}

// A 1 x 256 frame whose pixel v has blue = green = red = v and alpha 255 - v.
std::vector<uint8_t> Ramp() {
  std::vector<uint8_t> f(256 * 4);
  for (int v = 0; v < 256; ++v) {
    f[v * 4] = f[v * 4 + 1] = f[v * 4 + 2] = static_cast<uint8_t>(v);
    f[v * 4 + 3] = static_cast<uint8_t>(255 - v);
  }
  return f;
}

// Curve values at the ends and in the middle of the three tables:
// green <= 47 and red <= 44 give 0, green >= 206 and red >= 212 give 255.
TEST(CurveMultiply, CurveValuesWithoutMask) {
  struct Point {
    int channel, value, expected;
  } points[] = {{0, 0, 0},     {0, 255, 255}, {0, 128, 123}, {0, 132, 128}, {0, 3, 2},
                {1, 47, 0},    {1, 48, 3},    {1, 128, 134}, {1, 205, 253}, {1, 206, 255},
                {2, 44, 0},    {2, 45, 3},    {2, 128, 132}, {2, 211, 253}, {2, 212, 255}};
  for (const Variant& v : kCurveOnlyVariants) {
    std::vector<uint8_t> frame = Ramp();
    RunKernel(v.kernel, frame, 16, 16, std::vector<uint8_t>(256 * 4, 0));  // an all-zero mask changes nothing
    for (const Point& p : points)
      EXPECT_EQ(frame[p.value * 4 + p.channel], p.expected) << v.name << " channel " << p.channel << " value " << p.value;
    for (int x = 0; x < 256; ++x) {
      EXPECT_EQ(frame[x * 4 + 3], 255 - x) << v.name << " alpha";
      const int green = frame[x * 4 + 1], red = frame[x * 4 + 2];
      EXPECT_TRUE(x > 47 || green == 0) << v.name << " green " << x;
      EXPECT_TRUE(x < 206 || green == 255) << v.name << " green " << x;
      EXPECT_TRUE(x > 44 || red == 0) << v.name << " red " << x;
      EXPECT_TRUE(x < 212 || red == 255) << v.name << " red " << x;
      for (int c = 0; c < 3 && x > 0; ++c)
        EXPECT_GE(frame[x * 4 + c], frame[(x - 1) * 4 + c]) << v.name << " curves never fall";
    }
  }
}

// The plain kernel multiplies the curve value by the mask byte, truncating:
// mask 255 gives c - 1 for every c > 0 (255 -> 254), mask 0 gives 0.
TEST(CurveMultiply, PlainMultipliesByTheMask) {
  std::vector<uint8_t> curves = Ramp();
  RunKernel(CurveMultiplyVariantSse2, curves, 256, 1, std::vector<uint8_t>(256 * 4));
  for (const int m : {255, 0, 128}) {
    std::vector<uint8_t> frame = Ramp();
    RunKernel(CurveMultiplyVariantPlain, frame, 256, 1, std::vector<uint8_t>(256 * 4, static_cast<uint8_t>(m)));
    for (int i = 0; i < 256 * 4; ++i) {
      const int expected = i % 4 == 3 ? 255 - i / 4 : (curves[i] * m) >> 8;
      ASSERT_EQ(frame[i], expected) << "mask " << m << " byte " << i;
    }
    if (m == 255) {
      EXPECT_EQ(frame[255 * 4], 254);
      EXPECT_EQ(frame[132 * 4], 127);  // blue curve 128 -> 127
      EXPECT_EQ(frame[0], 0);
    }
  }
  // Each channel takes its own mask byte.
  std::vector<uint8_t> frame = {255, 255, 255, 9};
  RunKernel(CurveMultiplyVariantPlain, frame, 1, 1, {255, 0, 128, 0});
  EXPECT_EQ(frame, (std::vector<uint8_t>{254, 0, 127, 9}));
}

// The curve-only variants treat every pixel alike, whatever the count: the
// remainder of the 2- or 4-pixel step gets the same formula. Nothing outside
// the frame is touched.
TEST(CurveMultiply, RemaindersGetTheSameFormula) {
  for (const Variant& v : kVariants) {
    for (int n = 1; n <= 19; ++n) {
      GuardedBuffer frame(static_cast<std::size_t>(n) * 4, n % 3);
      for (int i = 0; i < n; ++i) {
        uint8_t* p = frame.data() + i * 4;
        p[0] = p[1] = p[2] = 128;
        p[3] = static_cast<uint8_t>(i);
      }
      std::vector<uint8_t> mask(static_cast<std::size_t>(n) * 4, 255);
      unsigned char* slots[4] = {mask.data(), nullptr, nullptr, nullptr};
      v.kernel(frame.data(), n, 1, slots);
      const bool plain = v.kernel == CurveMultiplyVariantPlain;
      for (int i = 0; i < n; ++i) {
        const uint8_t* p = frame.data() + i * 4;
        EXPECT_EQ(p[0], plain ? 122 : 123) << v.name << " n " << n << " pixel " << i;
        EXPECT_EQ(p[1], plain ? 133 : 134) << v.name << " n " << n << " pixel " << i;
        EXPECT_EQ(p[2], plain ? 131 : 132) << v.name << " n " << n << " pixel " << i;
        EXPECT_EQ(p[3], i) << v.name;
      }
      EXPECT_TRUE(frame.CanariesIntact()) << v.name << " n " << n;
    }
  }
}

TEST(CurveMultiplyImplementations, CurveOnlyRunAgreesWithScalarModel) {
  ExpectImplementationsAgree(
      "curve_only_run", CheckOptions{},
      [](Rng& rng, int width, int height, uint32_t) {
        std::vector<uint8_t> frame(static_cast<std::size_t>(width) * height * 4);
        FillPattern(rng, frame.data(), frame.size());
        CurveOnlyRun(frame.data(), static_cast<std::size_t>(width) * height);
        return frame;
      },
      4);
}

}  // namespace
}  // namespace lumoconv2::test
