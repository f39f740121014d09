// Blend primitives: the edge values of each variant, every (frame, mask) byte
// pair against an independent model, group remainders, and the vector
// implementations against the scalar models.
#include "primitives/blend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/byte_pairs.h"
#include "support/compare.h"
#include "support/guarded_buffer.h"
#include "support/impl_checker.h"
#include "support/random.h"

namespace lumoconv2 {
namespace {

using L = VariantLevel;
// EdgeCase::expected is indexed in this order, so the two must change together.
constexpr L kLevels[] = {kVariantPlain, kVariantMmx, kVariantSse2};
const char* LevelName(L level) { return level == kVariantPlain ? "plain" : level == kVariantMmx ? "mmx" : "sse2"; }

// ---- independent model, written from the operation definitions ----
namespace model {

// Divides by 2^bits and rounds down for negative v too: Floor256(-1, 8) is -1, where a cast alone
// would give 0.
int Floor256(long v, int bits) { return static_cast<int>(std::floor(static_cast<double>(v) / (1 << bits))); }
float Unit(int b) { return static_cast<float>(static_cast<double>(b) / 255.0); }
int Trunc(double v) { return static_cast<int>(std::trunc(v)); }
// Turns a float result back into a byte, then mixes it with the old value unless op lies within
// 1e-6 of 1. For x = 100, a result of 201 and op = 0.5 the mix is 150.5, stored as 150.
int Store(float v, int x, double op) {
  const int r0 = Trunc(static_cast<float>(v * 255.0f));
  if (std::fabs(op - 1.0) >= 1e-6) return Trunc((1.0 - op) * x + r0 * op);
  return r0;
}
// Unlike Store, this mixes at any opacity. Black on black gives 255 - 254 = 1, not 0. At op = 1 -
// 5e-7 and x = 0 a result of 201 becomes 200.9999 and is cut to 200.
int ScreenPlain(int x, int m, double op) {
  const int s = 255 - Floor256(static_cast<long>(255 - m) * (255 - x), 8);
  const double r = std::trunc(s * op + x * (1.0 - op));
  return r < 0 ? 0 : r > 255 ? 255 : static_cast<int>(r);
}
// The grouping of the float operations matters because the result is truncated: a different
// rounding in the last bit could move a byte by one. x = 127 is the last value that multiplies, as
// 127 / 255 is just below 0.5.
int OverlayPlain(int x, int m, double op) {
  const float xf = Unit(x), mf = Unit(m);
  const float v = xf <= 0.5f ? (mf + mf) * xf : 1.0f - ((1.0f - mf) * 2.0f) * (1.0f - xf);
  return Store(v, x, op);
}
// The factor 2 * mf - 1 is negative up to m = 127, which darkens, and positive from 128, which
// lightens. Frame values 0 and 255 stay as they are at full opacity, since d is 0 there in both
// branches.
int SoftLightPlain(int x, int m, double op) {
  const float xf = Unit(x), mf = Unit(m);
  const float d = mf <= 0.5f ? (xf - xf * xf) * ((mf + mf) - 1.0f)
                             : (static_cast<float>(std::sqrt(static_cast<double>(xf))) - xf) * ((mf + mf) - 1.0f);
  return Store(d + xf, x, op);
}
// A black mask keeps x exactly, so 255 stays 255, one more than DarkenFixed gives.
int DarkenPlain(int x, int m) {
  const double a = static_cast<float>(m) / 255.0f;
  return Trunc((1.0 - a) * x);
}
// The root is scaled by 256, not 255: entry 64 gives sqrt(64 / 255) * 256 = 128.2, so 128. Entry
// 255 would give 256, which does not fit a byte, hence the special case.
int Sqrt(int i) {
  if (i == 255) return 255;
  const float s = static_cast<float>(std::sqrt(static_cast<double>(static_cast<float>(i) / 255.0f)));
  return Trunc(s * 256.0f);
}
int SoftLightFixed(int x, int m, int k) {
  // Rounding down matters for a negative d: x = 255, m = 0 gives -65280 / 65536, which becomes -1
  // and turns 255 into 254.
  const int d = m < 128 ? Floor256(2L * (256 - x) * (m - 128) * x, 16) : Floor256(2L * (Sqrt(x) - x) * (m - 128), 8);
  // Scaling d rounds down again, so d = -1 at k = 128 still subtracts 1.
  return k > 254 ? x + d : x + Floor256(static_cast<long>(d) * k, 8);
}
// SIMD levels; threshold is the largest weight that still mixes.
int ScreenFixed(int x, int m, int k, int threshold) {
  // 255 with 255 gives 510 - 254 = 256, so the full path needs the limit to 255.
  const int s = x + m - ((x * m) >> 8);
  // The two weights add up to 255 while the shift divides by 256, so mixing loses a little even at
  // k = 0: x = 200 gives 51000 >> 8 = 199.
  return k > threshold ? std::min(s, 255) : (s * k + x * (255 - k)) >> 8;
}
int OverlayFixed(int x, int m, int k) {
  // Doubles the product and divides by 256 in one shift: x = 127, m = 255 gives 32385 >> 7 = 253.
  const int p = (x * m) >> 7;
  // x = 128, m = 0 gives 256 - 0 - 255 = 1; x = m = 255 gives 257, which the full path limits to
  // 255.
  const int v = x < 128 ? p : 2 * (x + m) - p - 255;
  return k > 255 ? std::max(0, std::min(v, 255)) : (x + Floor256(static_cast<long>(v - x) * k, 8)) & 0xff;
}
// Shifts by 8 instead of dividing by 255, so a black mask lowers 255 to 65025 >> 8 = 254.
int DarkenFixed(int x, int m) { return ((255 - m) * x) >> 8; }

}  // namespace model

// One pixel of four equal channels repeated over a 4-pixel frame.
std::vector<uint8_t> Pixels(int count, uint8_t value) { return std::vector<uint8_t>(count * 4, value); }

// Byte 3 stays 0: Grey(200) is 0xc8c8c8.
uint32_t Grey(uint8_t c) { return c * 0x010101u; }

// One input pair with its result at each level. The runner writes the frame in place, and 2 x 2
// pixels fill whole groups at each level, so no pixel is left over as a remainder.
struct EdgeCase {
  const char* what;
  std::function<void(L, uint8_t*, const uint8_t*)> run;  // on a 2 x 2 frame and mask
  // The frame byte and the mask byte; runners that take a colour ignore the mask.
  uint8_t x, m;
  int expected[3];  // plain, MMX, SSE2; -1 when the case does not apply to that level
};

using Runner = std::function<void(L, uint8_t*, const uint8_t*)>;

// Runners on a 2 x 2 frame and mask.
Runner Screen(double op) {
  return [op](L l, uint8_t* f, const uint8_t* m) { ScreenBlend(l, f, m, 2, 2, op); };
}
Runner Overlay(double op) {
  return [op](L l, uint8_t* f, const uint8_t* m) { OverlayBlend(l, f, m, 2, 2, op); };
}
// Ignores the level, so the three expected values of a case must be equal.
Runner SoftFixed(double op) {
  return [op](L, uint8_t* f, const uint8_t* m) { SoftLightBlendFixed(f, m, 2, 2, op); };
}
// Ignores the level too; its edge case sets -1 for the SIMD levels and so runs once.
Runner SoftFloat(double op) {
  return [op](L, uint8_t* f, const uint8_t* m) { SoftLightBlend(f, m, 2, 2, op); };
}
Runner Lighten(uint8_t c, double op) {
  return [=](L l, uint8_t* f, const uint8_t*) { LightenColor(l, f, 2, 2, Grey(c), op); };
}
Runner Exclusion(ExclusionFamily family, uint8_t c, double op) {
  return [=](L l, uint8_t* f, const uint8_t*) { ExclusionColor(l, family, f, 2, 2, Grey(c), op); };
}
Runner Darken() {
  return [](L l, uint8_t* f, const uint8_t* m) { DarkenByMask(l, f, m, 2, 2); };
}

TEST(BlendPrimitives, EdgeValuesPerVariant) {
  // Inside the 1e-6 tolerance around full opacity, while op * 256 truncates to k = 255 rather than
  // 256.
  const double almostOne = 1.0 - 5e-7;
  using F = ExclusionFamily;
  const EdgeCase cases[] = {
      {"screen black on black", Screen(1.0), 0, 0, {1, 0, 0}},
      {"screen white on white", Screen(1.0), 255, 255, {255, 255, 255}},
      {"screen always mixes in plain", Screen(almostOne), 0, 200, {200, 200, 199}},
      // k = 255: full path for MMX (k > 254), mix for SSE2 (k > 255)
      {"screen at k 255", Screen(255.5 / 256), 0, 200, {-1, 200, 199}},
      {"overlay x 127 multiplies", Overlay(1.0), 127, 255, {254, 253, 253}},
      {"overlay x 128 screens", Overlay(1.0), 128, 0, {1, 1, 1}},
      {"fixed soft light x 255 m 0", SoftFixed(1.0), 255, 0, {254, 254, 254}},
      {"fixed soft light x 0", SoftFixed(1.0), 0, 255, {0, 0, 0}},
      {"float soft light x 255 m 0", SoftFloat(1.0), 255, 0, {255, -1, -1}},
      {"exclusion A white on white", Exclusion(F::kA, 255, 1.0), 255, 0, {0, 2, 2}},
      {"exclusion B white on white", Exclusion(F::kB, 255, 1.0), 255, 0, {0, 2, 2}},
      {"darken by white mask", Darken(), 200, 255, {0, 0, 0}},
      {"darken by black mask", Darken(), 255, 0, {255, 254, 254}},
      // opacity 1 - 5e-7 skips the plain mix: the mix would give one less
      {"lighten almost opaque", Lighten(200, almostOne), 10, 0, {200, 200, 200}},
      {"lighten just below", Lighten(200, 1.0 - 2e-6), 10, 0, {199, 200, 200}},
      {"lighten at 0.4", Lighten(200, 0.4), 10, 0, {86, 85, 85}},
      {"exclusion almost opaque", Exclusion(F::kA, 255, almostOne), 0, 0, {255, 254, 254}},
      {"exclusion just below", Exclusion(F::kA, 255, 1.0 - 2e-6), 0, 0, {254, 254, 254}},
  };
  for (const EdgeCase& c : cases) {
    for (int li = 0; li < 3; ++li) {
      if (c.expected[li] < 0) continue;
      std::vector<uint8_t> frame = Pixels(4, c.x), mask = Pixels(4, c.m);
      c.run(kLevels[li], frame.data(), mask.data());
      // Byte 3 is left out because the levels differ in whether they process it.
      for (int ch = 0; ch < 3; ++ch)
        EXPECT_EQ(frame[ch], c.expected[li]) << c.what << ", " << LevelName(kLevels[li]) << ", channel " << ch;
    }
  }
}

// Pairs a primitive with the model of one byte; the model takes the frame byte first, then the
// mask byte.
struct PairCase {
  std::string what;
  std::function<void(uint8_t*, const uint8_t*)> run;  // on the 256 x 256 frame
  std::function<int(int x, int m)> expected;
  bool alphaToo;  // SIMD levels combine byte 3 as well
};

// Collects the cases first, then runs each on the same input. A 256 x 256 frame has 65536 pixels,
// as many as there are byte pairs, and divides evenly into groups of 2 and 4, so no remainder
// stays unprocessed.
TEST(BlendPrimitives, EveryBytePairMatchesModel) {
  std::vector<PairCase> cases;
  // The last opacity takes the full path in overlay and soft light but is still mixed in screen.
  for (double op : {0.3, 0.5, 1.0, 1.0 - 5e-7}) {
    const std::string at = " at " + std::to_string(op);
    cases.push_back({"plain screen" + at,
                     [op](uint8_t* f, const uint8_t* m) { ScreenBlend(kVariantPlain, f, m, 256, 256, op); },
                     [op](int x, int m) { return model::ScreenPlain(x, m, op); }, false});
    cases.push_back({"plain overlay" + at,
                     [op](uint8_t* f, const uint8_t* m) { OverlayBlend(kVariantPlain, f, m, 256, 256, op); },
                     [op](int x, int m) { return model::OverlayPlain(x, m, op); }, false});
    cases.push_back({"soft light" + at, [op](uint8_t* f, const uint8_t* m) { SoftLightBlend(f, m, 256, 256, op); },
                     [op](int x, int m) { return model::SoftLightPlain(x, m, op); }, false});
  }
  cases.push_back({"plain darken", [](uint8_t* f, const uint8_t* m) { DarkenByMask(kVariantPlain, f, m, 256, 256); },
                   [](int x, int m) { return model::DarkenPlain(x, m); }, false});
  for (double op : {0.4, 0.5, 1.0}) {
    // The opacity becomes a weight by truncation: 0.4 * 256 = 102.4 gives 102, and 1.0 gives 256.
    const int k = static_cast<int>(op * 256);
    cases.push_back({"fixed soft light k " + std::to_string(k),
                     [op](uint8_t* f, const uint8_t* m) { SoftLightBlendFixed(f, m, 256, 256, op); },
                     [k](int x, int m) { return model::SoftLightFixed(x, m, k); }, false});
  }
  // The weights are 0, 76, 255 and 256. At 255 the two screen thresholds part: MMX takes the full
  // path while SSE2 still mixes.
  for (double op : {0.0, 0.3, 255.5 / 256, 1.0}) {
    const int k = static_cast<int>(op * 256);
    for (L level : {kVariantMmx, kVariantSse2}) {
      const std::string at = std::string(" ") + LevelName(level) + " k " + std::to_string(k);
      const int threshold = level == kVariantMmx ? 254 : 255;
      cases.push_back({"screen" + at, [=](uint8_t* f, const uint8_t* m) { ScreenBlend(level, f, m, 256, 256, op); },
                       [=](int x, int m) { return model::ScreenFixed(x, m, k, threshold); }, true});
      cases.push_back({"overlay" + at, [=](uint8_t* f, const uint8_t* m) { OverlayBlend(level, f, m, 256, 256, op); },
                       [=](int x, int m) { return model::OverlayFixed(x, m, k); }, true});
    }
  }
  for (L level : {kVariantMmx, kVariantSse2})
    cases.push_back({std::string("darken ") + LevelName(level),
                     [=](uint8_t* f, const uint8_t* m) { DarkenByMask(level, f, m, 256, 256); },
                     [](int x, int m) { return model::DarkenFixed(x, m); }, true});

  const test::AllPairs pairs;
  for (const PairCase& c : cases) {
    std::vector<uint8_t> frame = pairs.frame;
    c.run(frame.data(), pairs.mask.data());
    // Starts from the input, so byte 3 is expected unchanged where alphaToo is false.
    std::vector<uint8_t> expected = pairs.frame;
    for (std::size_t i = 0; i < expected.size(); ++i)
      if (i % 4 != 3 || c.alphaToo) expected[i] = static_cast<uint8_t>(c.expected(pairs.frame[i], pairs.mask[i]));
    EXPECT_TRUE(test::SameBytes(expected, frame, 0, 4)) << c.what;
  }
}

TEST(BlendPrimitives, SqrtTableSamples) {
  // Fixed numbers come first so that an error shared by the table and the model cannot hide; the
  // second loop then covers all 256 entries.
  const int samples[][2] = {{0, 0},    {1, 16},    {2, 22},    {3, 27},    {4, 32},
                            {64, 128}, {250, 253}, {252, 254}, {254, 255}, {255, 255}};
  for (const auto& s : samples) EXPECT_EQ(SqrtTable()[s[0]], s[1]) << "entry " << s[0];
  for (int i = 0; i < 256; ++i) EXPECT_EQ(SqrtTable()[i], model::Sqrt(i)) << "entry " << i;
}

// Every primitive on a 5 x 3 frame: plain changes all 15 pixels, MMX leaves the
// last one and SSE2 the last three as they were.
TEST(BlendPrimitives, GroupRemaindersKeepTheirValues) {
  // The weights and colours must change a value of 100 under each operation and level; otherwise a
  // processed pixel could not be told from an untouched one.
  const std::pair<const char*, Runner> ops[] = {
      {"screen", [](L l, uint8_t* f, const uint8_t* m) { ScreenBlend(l, f, m, 5, 3, 0.3); }},
      {"overlay", [](L l, uint8_t* f, const uint8_t* m) { OverlayBlend(l, f, m, 5, 3, 0.3); }},
      {"lighten", [](L l, uint8_t* f, const uint8_t*) { LightenColor(l, f, 5, 3, Grey(200), 0.4); }},
      {"exclusion A",
       [](L l, uint8_t* f, const uint8_t*) { ExclusionColor(l, ExclusionFamily::kA, f, 5, 3, Grey(200), 0.2); }},
      {"exclusion B",
       [](L l, uint8_t* f, const uint8_t*) { ExclusionColor(l, ExclusionFamily::kB, f, 5, 3, Grey(200), 0.2); }},
      {"darken", [](L l, uint8_t* f, const uint8_t* m) { DarkenByMask(l, f, m, 5, 3); }},
  };
  for (const auto& [name, run] : ops) {
    for (L level : kLevels) {
      test::GuardedBuffer frame(15 * 4, 1);
      std::memset(frame.data(), 100, 15 * 4);
      const std::vector<uint8_t> mask = Pixels(15, 200);
      run(level, frame.data(), mask.data());
      // Groups run on across row ends: 15 pixels hold 7 pairs or 3 groups of four. Grouping each
      // row of 5 by itself would leave out pixels 4, 9 and 14 instead of the last ones.
      const int processed = level == kVariantPlain ? 15 : level == kVariantMmx ? 14 : 12;
      for (int p = 0; p < 15; ++p)
        EXPECT_EQ(frame.data()[p * 4] != 100, p < processed) << name << " " << LevelName(level) << " pixel " << p;
      // Catches a final group that writes past pixel 14.
      EXPECT_TRUE(frame.CanariesIntact()) << name;
    }
  }
}

TEST(BlendPrimitives, SimdColourOpsKeepByte3) {
  std::vector<uint8_t> frame = Pixels(4, 77);
  // The colour's top byte is 0xff, so an operation that applied it to byte 3 would change the 77.
  // Both calls work on the same frame in turn.
  LightenColor(kVariantSse2, frame.data(), 4, 1, 0xff000000u | Grey(200), 0.4);
  ExclusionColor(kVariantMmx, ExclusionFamily::kB, frame.data(), 4, 1, 0xff000000u | Grey(20), 1.0);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(frame[p * 4 + 3], 77);
}

// The vector implementations of the fixed-point runs against their scalar
// models, at random weights and both levels.
TEST(BlendPrimitives, ImplementationsAgree) {
  // Gives the operations one signature: darken drops the opacity, and the colour operations build
  // their colour from one of the first three mask bytes.
  struct Family {
    const char* name;
    std::function<void(L, uint8_t*, const uint8_t*, int, int, double)> run;
  };
  const Family families[] = {
      {"screen", [](L l, uint8_t* f, const uint8_t* m, int w, int h, double op) { ScreenBlend(l, f, m, w, h, op); }},
      {"overlay", [](L l, uint8_t* f, const uint8_t* m, int w, int h, double op) { OverlayBlend(l, f, m, w, h, op); }},
      {"darken", [](L l, uint8_t* f, const uint8_t* m, int w, int h, double) { DarkenByMask(l, f, m, w, h); }},
      {"lighten", [](L l, uint8_t* f, const uint8_t* m, int w, int h,
                     double op) { LightenColor(l, f, w, h, m[0] * 0x01010101u, op); }},
      {"exclusion A", [](L l, uint8_t* f, const uint8_t* m, int w, int h,
                         double op) { ExclusionColor(l, ExclusionFamily::kA, f, w, h, m[1] * 0x010101u, op); }},
      {"exclusion B", [](L l, uint8_t* f, const uint8_t* m, int w, int h,
                         double op) { ExclusionColor(l, ExclusionFamily::kB, f, w, h, m[2] * 0x010101u, op); }},
  };
  test::CheckOptions options;
  options.trials = 20;
  for (const Family& family : families) {
    for (L level : {kVariantMmx, kVariantSse2}) {
      test::ExpectImplementationsAgree(
          std::string(family.name) + " " + LevelName(level), options,
          [&](test::Rng& rng, int w, int h, uint32_t) {
            const std::size_t bytes = std::size_t(w) * h * 4;
            test::GuardedBuffer frame(bytes, rng.Uniform(0, 15));
            test::FillPattern(rng, frame.data(), bytes);
            std::vector<uint8_t> mask = test::RandomBytes(rng, bytes);
            // About half the trials are opaque; the others draw a weight in 256ths, both ends
            // included, so op * 256 is exact.
            const double op = rng.Coin() ? 1.0 : rng.Uniform(0, 256) / 256.0;
            family.run(level, frame.data(), mask.data(), w, h, op);
            EXPECT_TRUE(frame.CanariesIntact());
            // Copied out because the guarded buffer lives only until the lambda returns.
            return std::vector<uint8_t>(frame.data(), frame.data() + bytes);
          },
          4);
    }
  }
}

}  // namespace
}  // namespace lumoconv2
