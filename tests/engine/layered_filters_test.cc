// Filter types 12 to 15: sample values per kernel, the kernels against their
// step sequences over whole frames, and independence of the types' tables.
#include "engine/layered_filters.h"
#include "engine/layered_filters_linear.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/cpu.h"
#include "primitives/blend.h"
#include "support/byte_pairs.h"
#include "support/compare.h"
#include "support/guarded_buffer.h"
#include "support/impl_checker.h"
#include "support/random.h"

namespace lumoconv2 {
namespace {

using L = VariantLevel;

struct Kernel {
  const char* name;
  FilterKernel run;
  L level;
  int type;
};

const Kernel kKernels[] = {
    {"12 plain", CurveScreenVariantPlain, kVariantPlain, 12},
    {"12 mmx", CurveScreenVariantMmx, kVariantMmx, 12},
    {"12 sse2", CurveScreenVariantSse2, kVariantSse2, 12},
    {"13 plain", TintSoftLightVariantPlain, kVariantPlain, 13},
    {"13 mmx", TintSoftLightVariantMmx, kVariantMmx, 13},
    {"13 sse2", TintSoftLightVariantSse2, kVariantSse2, 13},
    {"14 plain", TintSoftDarkenVariantPlain, kVariantPlain, 14},
    {"14 mmx", TintSoftDarkenVariantMmx, kVariantMmx, 14},
    {"14 sse2", TintSoftDarkenVariantSse2, kVariantSse2, 14},
    {"15 plain", SoftOverlayScreenVariantPlain, kVariantPlain, 15},
    {"15 mmx", SoftOverlayScreenVariantMmx, kVariantMmx, 15},
    {"15 sse2", SoftOverlayScreenVariantSse2, kVariantSse2, 15},
};

// A frame with its fitted-mask slots (masks 1 and 2, two scratch slots).
struct Frame {
  int width, height;
  std::vector<uint8_t> pixels;
  std::vector<std::vector<uint8_t>> slots;
  unsigned char* masks[4];
  Frame(int w, int h) : width(w), height(h), pixels(std::size_t(w) * h * 4), slots(4, pixels) {
    for (int i = 0; i < 4; ++i) masks[i] = slots[i].data();
  }
  void Run(FilterKernel k) { k(pixels.data(), width, height, masks); }
};

TEST(LayeredFilters, CurveScreenBlackAndWhiteMasks) {
  for (const Kernel& k : kKernels) {
    if (k.type != 12) continue;
    // Black under black: the table gives 21, the plain screen 22 (shift by 8), the SIMD screens 21.
    Frame black(8, 8);
    black.Run(k.run);
    const int expected = k.level == kVariantPlain ? 22 : 21;
    for (std::size_t i = 0; i < black.pixels.size(); ++i)
      ASSERT_EQ(black.pixels[i], i % 4 == 3 ? 0 : expected) << k.name << " byte " << i;
    Frame white(8, 8);
    test::Rng rng(test::TestSeed());
    test::FillPattern(rng, white.pixels.data(), white.pixels.size());
    std::memset(white.masks[0], 255, white.pixels.size());
    white.Run(k.run);
    for (std::size_t i = 0; i < white.pixels.size(); ++i) {
      if (i % 4 == 3) continue;
      ASSERT_EQ(white.pixels[i], 255) << k.name << " byte " << i;
    }
  }
}

TEST(LayeredFilters, TintSoftDarkenWhiteSecondMaskGivesBlack) {
  for (const Kernel& k : kKernels) {
    if (k.type != 14) continue;
    Frame f(16, 4);
    test::Rng rng(test::TestSeed());
    test::FillPattern(rng, f.pixels.data(), f.pixels.size());
    test::FillPattern(rng, f.masks[0], f.pixels.size());
    std::memset(f.masks[1], 255, f.pixels.size());
    const std::vector<uint8_t> before = f.pixels;
    f.Run(k.run);
    for (std::size_t i = 0; i < f.pixels.size(); ++i)
      ASSERT_EQ(f.pixels[i], i % 4 == 3 ? (k.level == kVariantPlain ? before[i] : 0) : 0) << k.name << " byte " << i;
  }
}

// The steps of each type run one after the other over the whole frame.
void Steps(int type, L level, uint8_t* f, const uint8_t* m1, const uint8_t* m2, int w, int h) {
  const bool plain = level == kVariantPlain;
  switch (type) {
    case 12:
      ApplyColorTable(f, w, h, CurveScreenTable(), 10);
      ScreenBlend(level, f, m1, w, h, 1.0);
      break;
    case 13:
      LightenColor(level, f, w, h, kTintSoftLightLighten, 0.4);
      ExclusionColor(level, ExclusionFamily::kB, f, w, h, kTintSoftLightExclusion, 0.2);
      ApplyColorTable(f, w, h, TintSoftLightBaseTable(), 0);
      SoftLightBlendFixed(f, m1, w, h, 0.4);
      ApplyColorTable(f, w, h, TintSoftLightSegmentTable(), 99);
      break;
    case 14:
      ExclusionColor(level, ExclusionFamily::kA, f, w, h, kTintSoftDarkenExclusion, 0.2);
      BrightnessContrast(level, f, 25, -5, 0, w, h);
      plain ? SoftLightBlend(f, m1, w, h, 0.5) : SoftLightBlendFixed(f, m1, w, h, 0.5);
      DarkenByMask(level, f, m2, w, h);
      break;
    case 15:
      BrightnessContrast(level, f, 15, -10, 0, w, h);
      plain ? SoftLightBlend(f, m1, w, h, 1.0) : SoftLightBlendFixed(f, m1, w, h, 1.0);
      OverlayBlend(level, f, m1, w, h, 0.3);
      ScreenBlend(level, f, m1, w, h, 0.3);
      break;
  }
}

TEST(LayeredFilters, KernelsEqualTheirStepsOverWholeFrames) {
  // Sizes below, at and across the kernels' working chunks, with group remainders.
  const int sizes[][2] = {{5, 3}, {64, 32}, {97, 43}, {2049, 3}, {1, 7}};
  for (const Kernel& k : kKernels) {
    for (const auto& size : sizes) {
      Frame f(size[0], size[1]);
      test::Rng rng(test::TestSeed() + k.type);
      test::FillPattern(rng, f.pixels.data(), f.pixels.size());
      test::FillPattern(rng, f.masks[0], f.pixels.size());
      test::FillPattern(rng, f.masks[1], f.pixels.size());
      std::vector<uint8_t> expected = f.pixels;
      Steps(k.type, k.level, expected.data(), f.masks[0], f.masks[1], f.width, f.height);
      f.Run(k.run);
      EXPECT_TRUE(test::SameBytes(expected, f.pixels, std::size_t(f.width) * 4, 4))
          << k.name << " at " << size[0] << "x" << size[1];
    }
  }
}

// The fused vector kernels of every level against the scalar step sequences.
TEST(LayeredFilters, ImplementationsAgree) {
  test::CheckOptions options;
  options.trials = 12;
  for (const Kernel& k : kKernels) {
    test::ExpectImplementationsAgree(
        std::string("layered ") + k.name, options,
        [&](test::Rng& rng, int w, int h, uint32_t) {
          const std::size_t bytes = std::size_t(w) * h * 4;
          test::GuardedBuffer frame(bytes, rng.Uniform(0, 15));
          test::FillPattern(rng, frame.data(), bytes);
          std::vector<uint8_t> slots[4] = {test::RandomBytes(rng, bytes), test::RandomBytes(rng, bytes),
                                           std::vector<uint8_t>(bytes), std::vector<uint8_t>(bytes)};
          unsigned char* masks[4] = {slots[0].data(), slots[1].data(), slots[2].data(), slots[3].data()};
          k.run(frame.data(), w, h, masks);
          EXPECT_TRUE(frame.CanariesIntact());
          return std::vector<uint8_t>(frame.data(), frame.data() + bytes);
        },
        4);
  }
}

// The same on every (frame byte, mask byte) pair of each channel, mask 2
// random: the vector forms of the per-byte steps hold for all of them.
TEST(LayeredFilters, ImplementationsAgreeOnEveryBytePair) {
  const test::AllPairs pairs;
  const test::CheckOptions options = test::AllPairs::OneFrame();
  for (const Kernel& k : kKernels) {
    test::ExpectImplementationsAgree(
        std::string("layered pairs ") + k.name, options,
        [&](test::Rng& rng, int, int, uint32_t) {
          std::vector<uint8_t> frame = pairs.frame, mask1 = pairs.mask, mask2 = test::RandomBytes(rng, frame.size());
          unsigned char* masks[4] = {mask1.data(), mask2.data(), mask1.data(), mask2.data()};
          k.run(frame.data(), test::AllPairs::kSide, test::AllPairs::kSide, masks);
          return frame;
        },
        4);
  }
}

TEST(LayeredFilters, TypeTablesHoldTheirOwnSettings) {
  // Type 13's base block is built from (5, 20): 128 -> 141, not type 12's 153,
  // whatever was set up before or after.
  SetUpTintSoftLight();
  const uint8_t before = TintSoftLightBaseTable().bytes[512 + 128];
  SetUpCurveScreen();
  SetUpTintSoftLight();
  EXPECT_EQ(before, 141);
  EXPECT_EQ(TintSoftLightBaseTable().bytes[512 + 128], 141);
  EXPECT_EQ(CurveScreenTable().bytes[512 + 128], 153);
  EXPECT_EQ(TintSoftLightSegmentTable().bytes[768 + 128], 251);
}

// The integer curves must hold for the tables of types 12 and 13 (else their
// fast paths are never taken) and must refuse tables they cannot reproduce.
TEST(LayeredFilters, LinearCurvesFitOnlyTablesTheyReproduce) {
  EXPECT_TRUE(CurveScreenLinear().exact);
  EXPECT_TRUE(TintSoftLightLinear().exact);
  struct Settings {
    int brightness, contrast, tint, saturation;
    bool exact;
  };
  const Settings cases[] = {
      {10, 10, 0, 10, true},  {0, 0, 0, 99, true},  // offset and clamped base; neither
      {-20, 50, 0, 30, true}, {5, 0, 0, 10, true},  // lowered offset, clamped; offset, base in range
      {0, 50, 0, 30, true},                         // clamped base without offset
      {0, 0, 10, 99, false},                        // tinted: the channels' curves differ
      {5, 20, 0, 0, false},                         // no segment blocks
  };
  test::Rng rng(test::TestSeed());
  for (const Settings& c : cases) {
    static ColorTable table;
    BuildColorTable(&table, c.brightness, c.contrast, c.tint, c.saturation);
    const LinearCurves fit = FitLinearCurves(table, c.brightness, c.contrast, c.saturation);
    EXPECT_EQ(fit.exact, c.exact) << c.brightness << " " << c.contrast << " " << c.tint << " " << c.saturation;
#if LUMOCONV2_ARCH_X86
    if (!fit.exact) continue;
    // the vector curves against the table's luma-segment mode
    std::vector<uint8_t> source = test::RandomBytes(rng, 4 * 256), expected = source;
    ApplyColorTable(expected.data(), 256, 1, table, 10);
    const struct {
      uint32_t need;
      void (*run)(const LinearCurves&, uint8_t*, std::size_t);
    } runs[] = {{kImplSsse3, LinearSegments_ssse3}, {kImplAvx2, LinearSegments_avx2}};
    for (const auto& r : runs) {
      if (!(ActiveImplementations() & r.need)) continue;
      std::vector<uint8_t> frame = source;
      r.run(fit, frame.data(), 256);
      EXPECT_TRUE(test::SameBytes(expected, frame, 4 * 256, 4)) << c.brightness << " " << c.contrast;
    }
#endif
  }
}

}  // namespace
}  // namespace lumoconv2
