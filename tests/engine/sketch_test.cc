#include "engine/sketch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/cpu.h"
#include "lumoconv2/threads.h"
#include "support/compare.h"
#include "support/impl_checker.h"
#include "support/random.h"

namespace lumoconv2 {
namespace {

using test::Rng;

// A frame with the engine's four fitted slots (two textures, two scratch).
struct SketchFrame {
  int width, height;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> slots[4];
  unsigned char* masks[4];

  SketchFrame(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4) {
    for (int k = 0; k < 4; ++k) {
      slots[k].assign(pixels.size(), 0xCD);
      masks[k] = slots[k].data();
    }
  }
  std::size_t count() const { return static_cast<std::size_t>(width) * height; }
  void Randomise(Rng& rng) {
    test::FillPattern(rng, pixels.data(), pixels.size());
    test::FillPattern(rng, slots[0].data(), pixels.size());
    test::FillPattern(rng, slots[1].data(), pixels.size());
  }
};

// The looks written out directly: brute-force n x n blur of the negative grey,
// dodge by division through 65535 / k, then the per-pixel steps.
int ModelGrey(const uint8_t* p) { return (76 * p[2] + 150 * p[1] + 29 * p[0]) >> 8; }

std::vector<int> ModelBlurredNegative(const SketchFrame& f, int n) {
  const int w = f.width, hgt = f.height, h = n / 2;
  std::vector<int> neg(f.count()), out(f.count());
  for (std::size_t i = 0; i < f.count(); ++i) neg[i] = 255 - ModelGrey(&f.pixels[i * 4]);
  out = neg;
  if (w < n || hgt < n) return out;
  const uint64_t m = 0xFFFFFFFFull / static_cast<uint64_t>(n * n);
  for (int y = h; y < hgt - h; ++y)
    for (int x = h; x < w - h; ++x) {
      uint64_t s = 0;
      for (int dy = -h; dy <= h; ++dy)
        for (int dx = -h; dx <= h; ++dx) s += neg[(y + dy) * w + x + dx];
      out[y * w + x] = static_cast<int>((s * m) >> 32);
    }
  return out;
}

int ModelDodge(int c, int b) {
  if (b == 255) return 255;
  const int v = ((65535 / (255 - b)) * c) >> 8;
  return v > 255 ? 255 : v;
}

std::vector<uint8_t> ModelColorSketch(const SketchFrame& f, bool opaque) {
  const std::vector<int> blurred = ModelBlurredNegative(f, 49);
  const uint8_t* second[3] = {kColorSketchSecondBlue, kColorSketchSecondGreen, kColorSketchSecondRed};
  std::vector<uint8_t> out = f.pixels;
  for (std::size_t i = 0; i < f.count(); ++i) {
    const uint8_t* o = &f.pixels[i * 4];
    const int grey = ModelGrey(o);
    const int entering[3] = {ModelDodge(o[0], blurred[i]), grey, grey};
    for (int k = 0; k < 3; ++k) {
      const int a = f.slots[0][i * 4 + k], m = f.slots[1][i * 4 + k];
      int v = kColorSketchFirstCurve[entering[k]];
      v = std::min((o[k] * 113 + v * 15) >> 7, 255);
      v = second[k][(v * a) >> 8];
      out[i * 4 + k] = static_cast<uint8_t>(std::min(((255 - m) * v + m * m) >> 8, 255));
    }
    if (opaque) out[i * 4 + 3] = 255;
  }
  return out;
}

std::vector<uint8_t> ModelGraySketch(const SketchFrame& f, bool opaque) {
  const std::vector<int> blurred = ModelBlurredNegative(f, 29);
  std::vector<uint8_t> out = f.pixels;
  for (std::size_t i = 0; i < f.count(); ++i) {
    const int a = f.slots[0][i * 4], m = f.slots[1][i * 4];
    int v = kGraySketchCurve[ModelDodge(ModelGrey(&f.pixels[i * 4]), blurred[i])];
    v = ((((a * v) >> 8) * 50) + v * 78) >> 7;
    const int s = 255 - (((255 - m) * (255 - v)) >> 8);
    v = std::min((s * 80 + v * 48) >> 7, 255);
    for (int k = 0; k < 3; ++k) out[i * 4 + k] = static_cast<uint8_t>(v);
    if (opaque) out[i * 4 + 3] = 255;
  }
  return out;
}

struct Variant {
  const char* name;
  FilterKernel kernel;
  bool colour;  // type 3 (else type 6)
  bool opaque;  // sets alpha to 255
};
const Variant kVariants[] = {
    {"ColorSketchVariantPlain", ColorSketchVariantPlain, true, false},
    {"ColorSketchVariantSse", ColorSketchVariantSse, true, true},
    {"ColorSketchVariantSse2", ColorSketchVariantSse2, true, true},
    {"GraySketchVariantPlain", GraySketchVariantPlain, false, false},
    {"GraySketchVariantSse", GraySketchVariantSse, false, true},
    {"GraySketchVariantSse2", GraySketchVariantSse2, false, true},
};

// Every variant against the model on random frames: sizes at and just above the
// box, and smaller than it (no interior: the negative stays unblurred).
TEST(Sketch, VariantsMatchModelOnRandomFrames) {
  const int sizes[][2] = {{49, 49}, {50, 52}, {53, 61}, {29, 29}, {31, 30}, {48, 70}, {70, 28}, {7, 3}, {1, 1}};
  Rng rng(test::TestSeed());
  for (const Variant& v : kVariants) {
    for (const auto& size : sizes) {
      SketchFrame f(size[0], size[1]);
      f.Randomise(rng);
      const std::vector<uint8_t> expected = v.colour ? ModelColorSketch(f, v.opaque) : ModelGraySketch(f, v.opaque);
      v.kernel(f.pixels.data(), f.width, f.height, f.masks);
      EXPECT_TRUE(test::SameBytes(expected, f.pixels, f.width * 4, 4)) << v.name << " " << size[0] << "x" << size[1];
    }
  }
}

// Split over pools, in bands of exactly one box of rows (twice the box high)
// and uneven ones: each band's blur reads the rows of both neighbours.
TEST(Sketch, VariantsMatchModelOnThreadPools) {
  const int sizes[][2] = {{49, 98}, {57, 150}, {29, 58}, {33, 203}, {64, 120}};
  Rng rng(test::TestSeed() + 1);
  for (const auto& size : sizes) {
    SketchFrame input(size[0], size[1]);
    input.Randomise(rng);
    for (const Variant& v : kVariants) {
      const std::vector<uint8_t> expected = v.colour ? ModelColorSketch(input, v.opaque) : ModelGraySketch(input, v.opaque);
      for (const int threads : {2, 3, 7}) {
        ThreadPool pool(threads);
        UseThreads scope(pool);
        SketchFrame f = input;
        for (int k = 0; k < 4; ++k) f.masks[k] = f.slots[k].data();
        v.kernel(f.pixels.data(), f.width, f.height, f.masks);
        EXPECT_TRUE(test::SameBytes(expected, f.pixels, f.width * 4, 4))
            << v.name << " " << size[0] << "x" << size[1] << " threads " << threads;
      }
    }
  }
}

// Uniform grey g: the blurred negative (slot 2) is 254 - g inside, 255 - g in the
// border strip of width h; for g = 128 the dodge gives 254 inside, 255 outside.
TEST(Sketch, UniformGreyLeavesFaintFrameInBlurredNegative) {
  for (const Variant& v : kVariants) {
    const int box = v.colour ? 49 : 29, h = box / 2;
    for (const int g : {0, 128, 254}) {
      SketchFrame f(box + 7, box + 4);
      // Channels g + 1 have grey level (255 * (g + 1)) >> 8 = g.
      for (std::size_t i = 0; i < f.count(); ++i)
        for (int k = 0; k < 3; ++k) f.pixels[i * 4 + k] = static_cast<uint8_t>(g + 1);
      v.kernel(f.pixels.data(), f.width, f.height, f.masks);
      for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
          const bool inside = x >= h && x < f.width - h && y >= h && y < f.height - h;
          ASSERT_EQ(f.slots[2][y * f.width + x], inside ? 254 - g : 255 - g)
              << v.name << " g=" << g << " at " << x << "," << y;
        }
    }
  }
  EXPECT_EQ(Dodge(128, 126), 254);
  EXPECT_EQ(Dodge(128, 127), 255);
  EXPECT_EQ(Dodge(0, 254), 0);
  EXPECT_EQ(Dodge(0, 255), 255);
}

// Black frame and black textures, worked by hand for the grey look: inside the
// dodge gives 0 and the output 0; at the border it gives 255, curve 253, output 154.
TEST(Sketch, BlackFrameGraySketch) {
  SketchFrame f(35, 31);
  std::fill(f.slots[0].begin(), f.slots[0].end(), 0);
  std::fill(f.slots[1].begin(), f.slots[1].end(), 0);
  for (std::size_t i = 0; i < f.count(); ++i) f.pixels[i * 4 + 3] = 77;
  GraySketchVariantPlain(f.pixels.data(), f.width, f.height, f.masks);
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      const bool inside = x >= 14 && x < 21 && y >= 14 && y < 17;
      const uint8_t* p = &f.pixels[(y * f.width + x) * 4];
      const int want = inside ? 0 : 154;
      ASSERT_TRUE(p[0] == want && p[1] == want && p[2] == want && p[3] == 77) << x << "," << y;
    }
}

#if LUMOCONV2_ARCH_X86
// The finish passes on every (blue, blurred) pair, with the grey level and the
// texture bytes swept as well, so every table index of the vector paths is hit.
TEST(Sketch, FinishPassesAgreeOnEveryDodgePair) {
  using Finish = void (*)(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, std::size_t, bool);
  struct Pass {
    const char* name;
    Finish c, sse2, avx2, avx512;
    Finish Of(const std::string& impl) const {
      return impl == "avx512" ? avx512 : impl == "avx2" || impl == "avxvnni" ? avx2 : sse2;
    }
  };
  const Pass passes[] = {{"ColorSketchFinish", ColorSketchFinish_c, ColorSketchFinish_sse2, ColorSketchFinish_avx2,
                          ColorSketchFinish_avx512},
                         {"GraySketchFinish", GraySketchFinish_c, GraySketchFinish_sse2, GraySketchFinish_avx2,
                          GraySketchFinish_avx512}};
  constexpr std::size_t kCount = 65536 + 5;  // a tail after the whole vectors
  Rng rng(test::TestSeed());
  std::vector<uint8_t> frame(kCount * 4), plane(kCount), mask0(kCount * 4), mask1(kCount * 4);
  for (std::size_t i = 0; i < kCount; ++i) {
    frame[i * 4 + 0] = static_cast<uint8_t>(i);
    frame[i * 4 + 1] = frame[i * 4 + 2] = static_cast<uint8_t>((i >> 8) * 97 + (i & 255));
    frame[i * 4 + 3] = rng.Byte();
    plane[i] = static_cast<uint8_t>(i >> 8);
  }
  for (const bool fullMask0 : {false, true}) {  // a = 255 reaches the top second-curve indexes
    for (std::size_t i = 0; i < kCount * 4; ++i) {
      mask0[i] = fullMask0 ? 255 : rng.Byte();
      mask1[i] = rng.Byte();
    }
    for (const Pass& pass : passes) {
      for (const bool opaque : {false, true}) {
        std::vector<uint8_t> expected = frame;
        pass.c(expected.data(), plane.data(), mask0.data(), mask1.data(), kCount, opaque);
        for (const auto& impl : test::MachineImplementations()) {
          if (impl.name == "scalar") continue;
          std::vector<uint8_t> out = frame;
          pass.Of(impl.name)(out.data(), plane.data(), mask0.data(), mask1.data(), kCount, opaque);
          EXPECT_TRUE(test::SameBytes(expected, out, 256 * 4, 4))
              << pass.name << " " << impl.name << " opaque=" << opaque << " fullMask0=" << fullMask0;
        }
      }
    }
  }
}
#endif  // LUMOCONV2_ARCH_X86

TEST(Sketch, ImplementationsAgree) {
  test::CheckOptions options;
  options.trials = 10;
  options.minWidth = 1;
  options.maxWidth = 90;
  options.minHeight = 1;
  options.maxHeight = 60;
  options.sweepWidths = {3, 28, 29, 30, 33, 48, 49, 50, 51, 64, 65};
  for (const Variant& v : kVariants) {
    test::ExpectImplementationsAgree(
        v.name, options,
        [&v](Rng& rng, int width, int height, uint32_t) {
          SketchFrame f(width, std::max(height, v.colour ? 49 : 29) - (rng.Coin() ? 0 : 1));
          f.Randomise(rng);
          v.kernel(f.pixels.data(), f.width, f.height, f.masks);
          return f.pixels;
        },
        0);
  }
}

}  // namespace
}  // namespace lumoconv2
