#include "engine/hue_colorize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/engine_support.h"
#include "lumoconv2/new_scale.h"
#include "support/impl_checker.h"
#include "support/random.h"

namespace lumoconv2 {
namespace {

using test::Rng;

TEST(HueColorize, HueSatOfMaskPixels) {
  struct Case {
    const char* what;
    int b, g, r;
    uint32_t hue, sat;
  };
  const Case cases[] = {
      {"pure red", 0, 0, 255, 0, 4096},     {"pure green", 0, 255, 0, 1365, 4096},
      {"pure blue", 255, 0, 0, 2730, 4096}, {"grey", 90, 90, 90, 0, 0},
      {"white", 255, 255, 255, 0, 0},       {"black", 0, 0, 0, 0, 0},
      // r = max with g < b wraps below 4096: (g - b + 6d) * 4096 / 6d - 4096.
      {"red, more blue than green: 1100 * 4096 / 1200", 100, 0, 200, 3754, 4096},
      {"half-saturated yellow (r = g: red wins)", 100, 200, 200, 682, 2048},
  };
  for (const Case& c : cases) {
    const uint32_t hs = HueSatOf(c.b, c.g, c.r);
    EXPECT_EQ(hs & 0xFFFF, c.hue) << c.what;
    EXPECT_EQ(hs >> 16, c.sat) << c.what;
  }
}

TEST(HueColorize, MaskToHueSatConvertsOnlyTheFirstMask) {
  std::vector<uint8_t> m0 = {0, 0, 255, 9, 255, 0, 0, 9, 7, 7, 7, 9}, m1(12, 33), m2(12, 44);
  unsigned char* masks[4] = {m0.data(), m1.data(), m2.data(), nullptr};
  MaskToHueSat(3, 1, masks);
  uint32_t words[3];
  std::memcpy(words, m0.data(), 12);
  EXPECT_EQ(words[0], 4096u << 16);
  EXPECT_EQ(words[1], (4096u << 16) | 2730u);
  EXPECT_EQ(words[2], 0u);
  EXPECT_EQ(m1, std::vector<uint8_t>(12, 33));
  EXPECT_EQ(m2, std::vector<uint8_t>(12, 44));
}

// The colour step alone: a frame pixel takes the mask's hue and saturation at
// its own largest channel.
TEST(HueColorize, ColourStep) {
  uint8_t red[4] = {40, 90, 200, 17};
  const uint32_t redHs = HueSatOf(0, 0, 255);
  HueColorRun_c(red, reinterpret_cast<const uint8_t*>(&redHs), 1);
  EXPECT_EQ(std::vector<uint8_t>(red, red + 4), (std::vector<uint8_t>{0, 0, 200, 0}));
  uint8_t grey[4] = {40, 90, 200, 17};
  const uint32_t greyHs = HueSatOf(80, 80, 80);
  HueColorRun_c(grey, reinterpret_cast<const uint8_t*>(&greyHs), 1);
  EXPECT_EQ(std::vector<uint8_t>(grey, grey + 4), (std::vector<uint8_t>{200, 200, 200, 17}));
}

// A mask colour converted and back at its own value comes back within 2 steps
// per channel: catches a wrong sector, rise or fall.
TEST(HueColorize, HueSatRoundTripKeepsColours) {
  Rng rng(test::TestSeed());
  for (int trial = 0; trial < 3000; ++trial) {
    const int b = rng.Byte(), g = rng.Byte(), r = rng.Byte();
    const int v = std::max(b, std::max(g, r));
    const uint32_t q = HsvToPixel(HueSatOf(b, g, r), static_cast<uint32_t>(v) * 16);
    const int back[3] = {int(q & 255), int((q >> 8) & 255), int((q >> 16) & 255)};
    const int orig[3] = {b, g, r};
    for (int k = 0; k < 3; ++k) ASSERT_LE(std::abs(back[k] - orig[k]), 2) << b << "," << g << "," << r << " k=" << k;
  }
}

TEST(HueColorize, OverlayAndScreenEnds) {
  for (int b = 0; b < 256; ++b) {
    ASSERT_EQ(HueOverlay(128, b), b);
    ASSERT_EQ(HueOverlay(129, b), 255 - ((126 * (255 - b)) >> 7));
  }
  EXPECT_EQ(Screen8(0, 0), 1);
  EXPECT_EQ(Screen8(255, 0), 255);
}

struct Variant {
  const char* name;
  FilterKernel kernel;
  bool opaque;
};
const Variant kVariants[] = {{"HueColorizeVariantPlain", HueColorizeVariantPlain, false},
                             {"HueColorizeVariantMmx", HueColorizeVariantMmx, true},
                             {"HueColorizeVariantSse2", HueColorizeVariantSse2, true}};

// Byte 3 per variant: plain gives 0 under a coloured mask pixel and keeps it under
// a grey one; MMX and SSE2 give 255. Black overlay and screen layers: channels
// become the overlay of a black layer ((a * 0) >> 7 = 0 below 129), screened by 0.
TEST(HueColorize, ByteThreePerVariant) {
  for (const Variant& v : kVariants) {
    const int n = 19;  // whole vector steps and a remainder
    std::vector<uint8_t> frame(n * 4), m0(n * 4), m1(n * 4, 0), m2(n * 4, 0);
    for (int i = 0; i < n; ++i) {
      const uint8_t px[4] = {40, 90, 100, 17};
      std::copy(px, px + 4, &frame[i * 4]);
      const uint8_t colour[4] = {0, 0, 255, 0}, grey[4] = {60, 60, 60, 0};
      std::copy(i % 2 ? grey : colour, (i % 2 ? grey : colour) + 4, &m0[i * 4]);
    }
    unsigned char* masks[4] = {m0.data(), m1.data(), m2.data(), nullptr};
    MaskToHueSat(n, 1, masks);
    v.kernel(frame.data(), n, 1, masks);
    for (int i = 0; i < n; ++i) {
      const uint8_t* p = &frame[i * 4];
      // V = 100 <= 128 so the overlay with 0 gives 0 and the screen with 0 gives 1.
      EXPECT_TRUE(p[0] == 1 && p[1] == 1 && p[2] == 1) << v.name << " pixel " << i;
      EXPECT_EQ(p[3], v.opaque ? 255 : (i % 2 ? 17 : 0)) << v.name << " pixel " << i;
    }
  }
}

TEST(HueColorize, ImplementationsAgree) {
  for (const Variant& v : kVariants) {
    test::ExpectImplementationsAgree(
        v.name, test::CheckOptions{},
        [&v](Rng& rng, int width, int height, uint32_t) {
          const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
          std::vector<uint8_t> frame = test::RandomBytes(rng, bytes), m0 = test::RandomBytes(rng, bytes),
                               m1 = test::RandomBytes(rng, bytes), m2 = test::RandomBytes(rng, bytes);
          unsigned char* masks[4] = {m0.data(), m1.data(), m2.data(), nullptr};
          // Unconverted mask words too: hue and saturation out of range are clamped alike.
          if (rng.Uniform(0, 3) != 0) MaskToHueSat(width, height, masks);
          v.kernel(frame.data(), width, height, masks);
          return frame;
        },
        4);
  }
}

}  // namespace
}  // namespace lumoconv2

namespace lumoconv2 {
namespace {

// The engine runs the preprocessor on the copy at set-up and on every refit,
// always on freshly fitted masks: slot 0 holds exactly one conversion of the
// loaded mask scaled to the frame (sizes here are multiples of 4, so the fitted
// slots are the scaler's output as it stands).
std::vector<uint8_t> Fitted(const std::vector<uint8_t>& loaded, int width, int height, bool asLoaded) {
  if (asLoaded) return loaded;
  CNewScale scale;
  std::vector<uint8_t> out(static_cast<std::size_t>(width) * height * 4);
  EXPECT_TRUE(scale.Init(64, 64, width, height, 4));
  EXPECT_TRUE(scale.Scale(loaded.data(), 64 * 4, out.data()));
  return out;
}

TEST(HueColorize, EnginePreparesFreshMasksAtSetUpAndRefit) {
  Rng rng(test::TestSeed());
  test::MaskSet masks(3, 64, 64, rng);
  for (const CpuFeatureFlags flags : {0u, static_cast<CpuFeatureFlags>(CPU_MMX | CPU_MMXEXT | CPU_SSE | CPU_SSE2)}) {
    CDFSFilter f(flags);
    ASSERT_TRUE(f.Initial(DFS::FT_HueColorize, masks.get(), 64, 64));
    const FilterKernel kernel = CDFSFilterInspector::Kernel(f);
    bool asLoaded = true;  // the first frame has the load size: no refit
    for (const auto& size : {std::pair{64, 64}, std::pair{128, 96}, std::pair{64, 64}, std::pair{128, 96}}) {
      const std::size_t count = static_cast<std::size_t>(size.first) * size.second;
      std::vector<uint8_t> frame = test::RandomBytes(rng, count * 4), expected = frame;
      std::vector<uint8_t> m0 = Fitted(masks.pixels[0], size.first, size.second, asLoaded);
      std::vector<uint8_t> m1 = Fitted(masks.pixels[1], size.first, size.second, asLoaded);
      std::vector<uint8_t> m2 = Fitted(masks.pixels[2], size.first, size.second, asLoaded);
      unsigned char* direct[4] = {m0.data(), m1.data(), m2.data(), nullptr};
      MaskToHueSat(size.first, size.second, direct);
      kernel(expected.data(), size.first, size.second, direct);
      ASSERT_TRUE(f.DoFilter(frame.data(), size.first, size.second));
      unsigned char** cur = CDFSFilterInspector::CurMask(f);
      EXPECT_EQ(0, std::memcmp(cur[0], m0.data(), m0.size())) << "flags " << flags << " " << size.first;
      EXPECT_EQ(frame, expected) << "flags " << flags << " " << size.first;
      asLoaded = false;
    }
  }
}

}  // namespace
}  // namespace lumoconv2
