// The curve-graded looks (filter types 2, 4, 5, 7, 8, 9): their documented
// values, full sweeps of every channel value against digests of an independent
// model, the alpha behaviour of each variant, and the vector implementations
// against the scalar model.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/curve_looks.h"
#include "engine/curve_tables.h"
#include "engine/engine_support.h"
#include "support/byte_pairs.h"
#include "support/impl_checker.h"

namespace lumoconv2 {
namespace {

using Pixel = std::array<uint8_t, 4>;  // B, G, R, A

// Runs one kernel on frame pixels with uniform masks (one colour per mask).
std::vector<uint8_t> RunUniform(FilterKernel kernel, const std::vector<Pixel>& pixels,
                                const std::vector<Pixel>& maskColours) {
  const int n = static_cast<int>(pixels.size());
  std::vector<uint8_t> frame(n * 4);
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < 4; ++c) frame[i * 4 + c] = pixels[i][c];
  std::vector<std::vector<uint8_t>> masks(4, std::vector<uint8_t>(n * 4, 0));
  for (size_t m = 0; m < maskColours.size(); ++m)
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < 4; ++c) masks[m][i * 4 + c] = maskColours[m][c];
  unsigned char* slots[4] = {masks[0].data(), masks[1].data(), masks[2].data(), masks[3].data()};
  kernel(frame.data(), n, 1, slots);
  return frame;
}

Pixel RunOne(FilterKernel kernel, Pixel p, std::vector<Pixel> masks) {
  const auto out = RunUniform(kernel, {p}, masks);
  return {out[0], out[1], out[2], out[3]};
}

// The screen with a divisor of 256: a black layer still adds one below 255.
uint8_t ScreenRef(int v, int m) { return static_cast<uint8_t>(255 - (((255 - v) * (255 - m)) >> 8)); }
uint8_t TwoBlackScreens(int v) { return ScreenRef(ScreenRef(v, 0), 0); }

uint32_t Fnv1a(const std::vector<uint8_t>& bytes) {
  uint32_t h = 2166136261u;
  for (uint8_t b : bytes) h = (h ^ b) * 16777619u;
  return h;
}

// Every channel value through the plain kernels: pixel x = (x, 255 - x, 7x mod
// 256, x ^ 0x5a). The digests come from an independent model of the looks
// computed from their published formulas and curve tables, so one wrong curve
// entry or a formula slip changes them.
struct SweepCase {
  const char* look;
  FilterKernel kernel;
  std::vector<Pixel> masks;
  uint32_t digest;
};

TEST(CurveLooks, SweepEveryChannelValueMatchesIndependentModel) {
  const std::vector<SweepCase> cases = {
    {"CurveOverlay", CurveOverlayVariantPlain, {{0, 0, 0, 0}, {0, 0, 0, 0}}, 0x09e8390du},
    {"CurveOverlay", CurveOverlayVariantPlain, {{128, 128, 128, 128}, {128, 128, 128, 128}}, 0xc7d0898du},
    {"CurveOverlay", CurveOverlayVariantPlain, {{200, 30, 255, 9}, {60, 240, 0, 77}}, 0xc3a82f74u},
    {"TintScreen", TintScreenVariantPlain, {{0, 0, 0, 0}, {0, 0, 0, 0}}, 0xbaf2ecb8u},
    {"TintScreen", TintScreenVariantPlain, {{200, 30, 255, 9}, {60, 240, 0, 77}}, 0x00d9967au},
    {"FadeScreen", FadeScreenVariantPlain, {{255, 255, 255, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}}, 0x43d243d2u},
    {"FadeScreen", FadeScreenVariantPlain, {{200, 30, 255, 9}, {60, 240, 0, 77}, {13, 0, 99, 5}}, 0x0648365bu},
    {"ScreenCurve", ScreenCurveVariantPlain, {{0, 0, 0, 0}}, 0xe91dd7b8u},
    {"ScreenCurve", ScreenCurveVariantPlain, {{200, 30, 255, 9}}, 0x7df92d62u},
    {"CurveDarken", CurveDarkenVariantPlain, {{255, 255, 255, 255}, {255, 255, 255, 255}}, 0x3443dbfbu},
    {"CurveDarken", CurveDarkenVariantPlain, {{200, 30, 255, 9}, {60, 240, 140, 77}}, 0x5a8d0ab1u},
    {"BurnScreen", BurnScreenVariantPlain, {{255, 255, 255, 255}, {0, 0, 0, 0}}, 0x1ec13ac3u},
    {"BurnScreen", BurnScreenVariantPlain, {{200, 30, 255, 9}, {60, 240, 0, 77}}, 0x4622d8deu},
  };
  std::vector<Pixel> sweep;
  for (int x = 0; x < 256; ++x)
    sweep.push_back({static_cast<uint8_t>(x), static_cast<uint8_t>(255 - x), static_cast<uint8_t>((x * 7) & 255),
                     static_cast<uint8_t>(x ^ 0x5a)});
  for (const auto& c : cases) {
    EXPECT_EQ(Fnv1a(RunUniform(c.kernel, sweep, c.masks)), c.digest) << c.look;
  }
}

// Documented values, one row per case: kernel, input pixel, masks, expected.
struct ValueCase {
  const char* what;
  FilterKernel kernel;
  Pixel in;
  std::vector<Pixel> masks;
  Pixel expected;
};

TEST(CurveLooks, DocumentedValues) {
  const Pixel black{0, 0, 0, 0}, white{255, 255, 255, 255};
  const uint8_t f0 = TwoBlackScreens(kFadeScreenCurve[0]);
  const std::vector<ValueCase> cases = {
      // Type 2: alpha 100 with mask alphas 0 goes 100 -> 60 -> 36 in the SIMD
      // variants and stays in the plain one; alpha 255 stays 255 whatever the masks.
      {"overlay alpha, plain", CurveOverlayVariantPlain, {0, 0, 0, 100}, {black, black}, {0, 0, 0, 100}},
      {"overlay alpha, sse2", CurveOverlayVariantSse2, {0, 0, 0, 100}, {black, black}, {0, 0, 0, 36}},
      {"overlay alpha, mmx", CurveOverlayVariantMmx, {0, 0, 0, 255}, {{0, 0, 0, 3}, {0, 0, 0, 250}}, {0, 0, 0, 255}},
      // Type 4: white mask in either slot makes the colour bytes 255.
      {"tint white mask 0", TintScreenVariantPlain, {10, 128, 240, 7}, {white, black}, {255, 255, 255, 7}},
      {"tint white mask 1", TintScreenVariantSse2, {10, 128, 240, 7}, {black, white}, {255, 255, 255, 255}},
      // Type 5: SIMD variants output alpha 255, plain keeps it.
      {"fade alpha, plain", FadeScreenVariantPlain, {0, 0, 0, 17}, {black, black, black}, {f0, f0, f0, 17}},
      {"fade alpha, sse2", FadeScreenVariantSse2, {0, 0, 0, 17}, {black, black, black}, {f0, f0, f0, 255}},
      // Type 7: white mask gives curve[255] = 154, 229, 252; SIMD alpha 0 under
      // mask alpha 0 becomes 1.
      {"screen-curve white", ScreenCurveVariantPlain, {3, 100, 200, 9}, {white}, {154, 229, 252, 9}},
      {"screen-curve alpha", ScreenCurveVariantSse2, {3, 100, 200, 0}, {white}, {154, 229, 252, 255}},
      {"screen-curve alpha 0", ScreenCurveVariantMmx, {0, 0, 0, 0}, {{255, 255, 255, 0}}, {154, 229, 252, 1}},
      // Type 8: a black frame under opaque white masks gives 170, 67, 0; SIMD
      // alpha 254; mask 1 black makes every colour byte 0.
      {"darken black frame", CurveDarkenVariantPlain, {0, 0, 0, 33}, {white, white}, {170, 67, 0, 33}},
      {"darken alpha sse2", CurveDarkenVariantSse2, {0, 0, 0, 33}, {white, white}, {170, 67, 0, 254}},
      {"darken alpha sse", CurveDarkenVariantSse, {0, 0, 0, 33}, {white, white}, {170, 67, 0, 254}},
      {"darken alpha mmx", CurveDarkenVariantMmx, {0, 0, 0, 33}, {white, white}, {170, 67, 0, 254}},
      {"darken mask 1 black", CurveDarkenVariantPlain, {90, 180, 250, 5}, {white, {0, 0, 0, 5}}, {0, 0, 0, 5}},
      // Type 9: mask 1 white makes every byte 255; alpha per variant.
      {"burn mask 1 white",
       BurnScreenVariantPlain,
       {12, 130, 250, 40},
       {{128, 128, 128, 128}, white},
       {255, 255, 255, 40}},
      {"burn alpha sse", BurnScreenVariantSse, {12, 130, 250, 40}, {{128, 128, 128, 128}, white}, {255, 255, 255, 255}},
  };
  for (const auto& c : cases) {
    const Pixel got = RunOne(c.kernel, c.in, c.masks);
    EXPECT_EQ(got, c.expected) << c.what << ": got " << int{got[0]} << " " << int{got[1]} << " " << int{got[2]}
                               << " " << int{got[3]};
  }
}

// The per-byte steps at their documented points, read back through the looks
// that expose them with neutral layers.
TEST(CurveLooks, StepValuesThroughNeutralLayers) {
  const Pixel black{0, 0, 0, 0};
  // Type 4, blue 128: the multiply branch gives Overlay(128, 32) = 32 and
  // (128 * 108 + 32 * 20) >> 7 = 113 before the curve; then two black screens.
  EXPECT_EQ(RunOne(TintScreenVariantPlain, {128, 0, 0, 0}, {black, black})[0],
            TwoBlackScreens(kTintScreenCurves.blue[113]));
  // Type 5: a grey pixel stays grey through the pull toward grey (all three
  // channels see the same curve and layers), whatever its level.
  for (int g = 0; g < 256; g += 5) {
    const Pixel out =
        RunOne(FadeScreenVariantPlain, {uint8_t(g), uint8_t(g), uint8_t(g), 0}, {{90, 90, 90, 0}, black, black});
    EXPECT_TRUE(out[0] == out[1] && out[1] == out[2]) << "grey " << g;
  }
  // Type 7, black mask: x + 1 for x < 255, 255 for 255.
  EXPECT_EQ(RunOne(ScreenCurveVariantPlain, {0, 100, 255, 0}, {black}),
            (Pixel{kScreenCurveCurves.blue[1], kScreenCurveCurves.green[101], kScreenCurveCurves.red[255], 0}));
  // Type 2 with black masks: v <= 128 gives Overlay 0 and Soften(v, 0).
  // 100 -> 60 -> 36 in the SIMD alpha (no curve) shows the same step for colours.
  // Type 9: Burn(200, 128) = 146, Burn(100, 128) = 0, Burn(255, 1) = 255, Burn(254, 1) = 0;
  // with mask 1 black the output is the grey of the graded colours, screened
  // with black (one step up).
  auto burnGrey = [](int b, int g, int r) { return ScreenRef((76 * r + 150 * g + 29 * b) >> 8, 0); };
  const auto& c9 = kBurnScreenCurves;
  EXPECT_EQ(RunOne(BurnScreenVariantPlain, {200, 100, 200, 0}, {{128, 128, 128, 0}, black})[0],
            burnGrey(c9.blue[146], c9.green[0], c9.red[146]));
  EXPECT_EQ(RunOne(BurnScreenVariantPlain, {255, 254, 255, 0}, {{1, 1, 1, 0}, black})[1],
            burnGrey(c9.blue[255], c9.green[0], c9.red[255]));
}

// Plain kernels never change alpha; each look's SIMD alpha rule holds for any
// input, including remainders after the last whole 4-pixel group.
TEST(CurveLooks, PlainKernelsKeepAlpha) {
  const FilterKernel plain[] = {CurveOverlayVariantPlain, TintScreenVariantPlain, FadeScreenVariantPlain,
                                ScreenCurveVariantPlain,  CurveDarkenVariantPlain, BurnScreenVariantPlain};
  test::Rng rng(test::TestSeed());
  for (FilterKernel k : plain) {
    const int n = 23;
    std::vector<uint8_t> frame = test::RandomBytes(rng, n * 4), before = frame;
    std::vector<std::vector<uint8_t>> masks(4);
    for (auto& m : masks) m = test::RandomBytes(rng, n * 4);
    unsigned char* slots[4] = {masks[0].data(), masks[1].data(), masks[2].data(), masks[3].data()};
    k(frame.data(), n, 1, slots);
    for (int i = 0; i < n; ++i) ASSERT_EQ(frame[i * 4 + 3], before[i * 4 + 3]) << "pixel " << i;
  }
}

// The levels each look has: types 2, 4, 5, 7 MMX; type 8 MMX then SSE; type 9
// SSE only (CPU_MMX alone leaves it plain). SSE2 wins wherever it is set.
TEST(CurveLooks, EngineChoosesEachLooksLevels) {
  struct Case {
    DFS::FilterType type;
    int masks;
    CpuFeatureFlags flags;
    FilterKernel expected;
  } cases[] = {
      {DFS::FT_CurveOverlay, 3, CPU_MMX, CurveOverlayVariantMmx},
      {DFS::FT_TintScreen, 2, CPU_MMX | CPU_MMXEXT | CPU_SSE, TintScreenVariantMmx},
      {DFS::FT_FadeScreen, 3, CPU_MMX, FadeScreenVariantMmx},
      {DFS::FT_ScreenCurve, 1, CPU_SSE2 | CPU_MMX, ScreenCurveVariantSse2},
      {DFS::FT_CurveDarken, 2, CPU_MMX, CurveDarkenVariantMmx},
      {DFS::FT_CurveDarken, 2, CPU_MMX | CPU_MMXEXT | CPU_SSE, CurveDarkenVariantSse},
      {DFS::FT_CurveDarken, 2, CPU_MMX | CPU_MMXEXT | CPU_SSE | CPU_SSE2, CurveDarkenVariantSse2},
      {DFS::FT_BurnScreen, 2, CPU_MMX, BurnScreenVariantPlain},
      {DFS::FT_BurnScreen, 2, CPU_MMX | CPU_MMXEXT | CPU_SSE, BurnScreenVariantSse},
      {DFS::FT_BurnScreen, 2, CPU_SSE2, BurnScreenVariantSse2},
  };
  test::Rng rng(test::TestSeed());
  for (const auto& c : cases) {
    test::MaskSet masks(c.masks, 64, 64, rng);
    CDFSFilter engine(c.flags);
    ASSERT_TRUE(engine.Initial(c.type, masks.get(), 64, 64)) << c.type;
    EXPECT_EQ(CDFSFilterInspector::Kernel(engine), c.expected) << "type " << c.type << " flags " << c.flags;
  }
}

struct Family {
  const char* name;
  FilterKernel kernel;
};
const Family kVectorFamilies[] = {
    {"CurveOverlayVariantSse2", CurveOverlayVariantSse2}, {"TintScreenVariantSse2", TintScreenVariantSse2},
    {"FadeScreenVariantSse2", FadeScreenVariantSse2},     {"ScreenCurveVariantSse2", ScreenCurveVariantSse2},
    {"CurveDarkenVariantSse2", CurveDarkenVariantSse2},   {"BurnScreenVariantSse2", BurnScreenVariantSse2}};

// Vector implementations against the scalar model of their variant.
TEST(CurveLooks, VectorImplementationsMatchScalarModel) {
  const auto& families = kVectorFamilies;
  test::CheckOptions options;
  options.maxWidth = 300;
  options.maxHeight = 5;
  for (const auto& f : families) {
    test::ExpectImplementationsAgree(
        f.name, options,
        [&](test::Rng& rng, int width, int height, uint32_t) {
          const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
          std::vector<uint8_t> frame = test::RandomBytes(rng, bytes);
          std::vector<std::vector<uint8_t>> masks(4);
          for (auto& m : masks) m = test::RandomBytes(rng, bytes);
          unsigned char* slots[4] = {masks[0].data(), masks[1].data(), masks[2].data(), masks[3].data()};
          f.kernel(frame.data(), width, height, slots);
          return frame;
        },
        4);
  }
}

// The same on every (frame byte, first mask byte) pair of each channel, the
// other masks random.
TEST(CurveLooks, VectorImplementationsMatchOnEveryBytePair) {
  const test::AllPairs pairs;
  const test::CheckOptions options = test::AllPairs::OneFrame();
  for (const auto& f : kVectorFamilies) {
    test::ExpectImplementationsAgree(
        std::string(f.name) + " pairs", options,
        [&](test::Rng& rng, int, int, uint32_t) {
          std::vector<uint8_t> frame = pairs.frame;
          std::vector<std::vector<uint8_t>> masks = {pairs.mask, test::RandomBytes(rng, frame.size()),
                                                     test::RandomBytes(rng, frame.size()), pairs.mask};
          unsigned char* slots[4] = {masks[0].data(), masks[1].data(), masks[2].data(), masks[3].data()};
          f.kernel(frame.data(), test::AllPairs::kSide, test::AllPairs::kSide, slots);
          return frame;
        },
        4);
  }
}

}  // namespace
}  // namespace lumoconv2
