// CVideoFilter's temporal filter: history, slot rotation, refusals, and whole
// sequences against the model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "denoise_model.h"
#include "support/compare.h"
#include "support/impl_checker.h"
#include "support/random.h"

namespace lumoconv2::test {
namespace {

std::size_t FrameBytes(int w, int h) { return static_cast<std::size_t>(w) * h * 3 / 2; }

// The filter hands back frame t - 1 on call t, writing it over the buffer passed in. The model
// supplies the expected bytes, and both kernel sets are held to the same ones.
TEST(DenoiseTemporal, OutputLagsOneFrame) {
  const int w = 32, h = 24;
  Rng rng(TestSeed());
  const std::vector<uint8_t> f0 = MovingFrame(w, h, 0, 1, 0, 4, rng), f1 = MovingFrame(w, h, 1, 1, 0, 4, rng);
  ModelDenoiser model(true);
  std::vector<uint8_t> expected;
  model.Push(f0, w, h, &expected);
  ASSERT_TRUE(model.Push(f1, w, h, &expected));
  // A filter that merely returned the stored frame would pass the checks below if the model left
  // f0 as it was.
  ASSERT_FALSE(SameBytes(expected, f0)) << "fixture: the filter must change the first frame";
  for (int mmx : {0, 1}) {
    CVideoFilter filter(mmx, 0);
    std::vector<uint8_t> a = f0, b = f1;
    EXPECT_EQ(filter.DoTempalFilter(a.data(), w, h, CT_YV12), 0);
    EXPECT_TRUE(SameBytes(f0, a)) << "first call leaves the frame alone";
    EXPECT_EQ(filter.DoTempalFilter(b.data(), w, h, CT_YV12), 1);
    EXPECT_TRUE(SameBytes(expected, b)) << "second call returns the filtered first frame";
  }
}

// Sequences of moving noisy content against the model, for sizes with and
// without partial blocks, odd sizes, both kernel sets, motion on and off, and
// a restart in the middle.
TEST(DenoiseTemporal, SequencesMatchModel) {
  struct Size { int w, h; };
  // In 8 x 8 blocks, 48 x 32 is 6 x 4 with nothing left over, 21 x 19 is 2 x 2 with 5 columns and
  // 3 rows left, and 6 x 6 holds no whole block, so it only exercises the delay.
  const Size sizes[] = {{16, 16}, {20, 20}, {48, 32}, {56, 24}, {64, 40}, {50, 34}, {40, 8}, {21, 19}, {6, 6}};
  int oddNegative = 0;
  for (const Size& s : sizes) {
    for (int mmx : {0, 1}) {
      for (int complexity : {0, 1}) {
        // Seeded by size alone, so the four combinations of kernel set and complexity see the same
        // frames.
        Rng rng(TestSeed() + s.w * 100 + s.h);
        CVideoFilter filter(mmx, complexity);
        ModelDenoiser model(complexity == 0);
        for (int t = 0; t < 9; ++t) {
          // Both sides are stopped together. Call 5 then only stores its frame, so nine calls give
          // seven outputs: calls 1 to 4 and 6 to 8.
          if (t == 5) {
            filter.StopFilter();
            model.Stop();
          }
          const int vx = (t % 3) - 2, vy = 1 - (t % 2) * 3;
          std::vector<uint8_t> frame = MovingFrame(s.w, s.h, t, vx, vy, 5, rng), expected;
          // The model must read the frame first, because the filter overwrites it in place.
          const bool out = model.Push(frame, s.w, s.h, &expected);
          const int r = filter.DoTempalFilter(frame.data(), s.w, s.h, CT_YV12);
          ASSERT_EQ(r, out ? 1 : 0) << s.w << "x" << s.h << " frame " << t;
          if (out) {
            ASSERT_TRUE(SameBytes(expected, frame)) << s.w << "x" << s.h << " mmx " << mmx
                                                    << " complexity " << complexity << " frame " << t;
          }
        }
        oddNegative += model.oddNegativeVectors;
      }
    }
  }
  EXPECT_GT(oddNegative, 0) << "fixture must produce odd negative vectors (chroma rounding)";
}

// A return of 0 with the frame untouched marks the start of a history, and a return of 1 on the
// next call shows that the frame was stored. Both ways of ending a history are checked with this
// pair of calls.
TEST(DenoiseTemporal, StopAndSizeChangeRestart) {
  Rng rng(TestSeed());
  CVideoFilter filter(1, 0);
  std::vector<uint8_t> f = MovingFrame(32, 32, 0, 0, 0, 3, rng);
  EXPECT_EQ(filter.DoTempalFilter(f.data(), 32, 32, CT_YV12), 0);
  EXPECT_EQ(filter.DoTempalFilter(f.data(), 32, 32, CT_YV12), 1);
  filter.StopFilter();
  std::vector<uint8_t> g = MovingFrame(32, 32, 1, 0, 0, 3, rng), before = g;
  EXPECT_EQ(filter.DoTempalFilter(g.data(), 32, 32, CT_YV12), 0);
  EXPECT_TRUE(SameBytes(before, g));
  EXPECT_EQ(filter.DoTempalFilter(g.data(), 32, 32, CT_YV12), 1);
  // Only the height changes: the history starts again.
  std::vector<uint8_t> h = MovingFrame(32, 24, 2, 0, 0, 3, rng);
  before = h;
  EXPECT_EQ(filter.DoTempalFilter(h.data(), 32, 24, CT_YV12), 0);
  EXPECT_TRUE(SameBytes(before, h));
  EXPECT_EQ(filter.DoTempalFilter(h.data(), 32, 24, CT_YV12), 1);
}

// 20 x 20: 2 x 2 blocks; the last 4 luma (2 chroma) columns and rows come out
// exactly as they went in, one call later, while the blocks are filtered.
TEST(DenoiseTemporal, PartialBlocksPassThrough) {
  const int w = 20, h = 20;
  Rng rng(TestSeed());
  for (int mmx : {0, 1}) {
    CVideoFilter filter(mmx, 0);
    std::vector<uint8_t> prev;
    for (int t = 0; t < 4; ++t) {
      // The copy is taken before the call, because afterwards the buffer holds the preceding
      // frame. It becomes prev for the next round.
      std::vector<uint8_t> frame = MovingFrame(w, h, t, 0, 0, 6, rng), in = frame;
      const int r = filter.DoTempalFilter(frame.data(), w, h, CT_YV12);
      if (t > 0) {
        ASSERT_EQ(r, 1);
        bool changed = false;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            if (x >= 16 || y >= 16) ASSERT_EQ(frame[i], prev[i]) << "luma " << x << "," << y;
            else changed |= frame[i] != prev[i];
          }
        for (int k = 0; k < 2; ++k)
          for (int y = 0; y < 10; ++y)
            for (int x = 8; x < 10; ++x) {
              // Luma takes 400 bytes and each chroma plane 100, so the planes start at 400 and
              // 500. The first check takes columns 8 and 9 of row y; the second swaps the indices
              // and takes rows 8 and 9 of column y.
              const std::size_t base = k ? 500 : 400;
              ASSERT_EQ(frame[base + y * 10 + x], prev[base + y * 10 + x]) << "chroma";
              ASSERT_EQ(frame[base + x * 10 + y], prev[base + x * 10 + y]) << "chroma";
            }
        // Without this, a filter that copies whole frames would pass.
        EXPECT_TRUE(changed) << "the whole blocks are filtered";
      }
      prev = in;
    }
  }
}

TEST(DenoiseTemporal, RefusalsTouchNothing) {
  Rng rng(TestSeed());
  const std::vector<uint8_t> f0 = MovingFrame(16, 16, 0, 0, 0, 6, rng);
  CVideoFilter filter(1, 0);
  std::vector<uint8_t> a = f0;
  for (int call = 0; call < 3; ++call) {
    EXPECT_EQ(filter.DoTempalFilter(a.data(), 16, 16, static_cast<E_ColorType>(3)), 0);
    EXPECT_TRUE(SameBytes(f0, a));
  }
  // A refused colour type keeps the history of the prepared one.
  EXPECT_EQ(filter.DoTempalFilter(a.data(), 16, 16, CT_YV12), 0);
  std::vector<uint8_t> b = MovingFrame(16, 16, 1, 0, 0, 6, rng), kept = b;
  // Refused between two accepted calls. The next call still returns 1, so the frame stored before
  // the refusal was kept.
  EXPECT_EQ(filter.DoTempalFilter(b.data(), 16, 16, static_cast<E_ColorType>(3)), 0);
  EXPECT_TRUE(SameBytes(kept, b));
  EXPECT_EQ(filter.DoTempalFilter(b.data(), 16, 16, CT_YV12), 1);
  // Null frames and non-positive sizes.
  EXPECT_EQ(filter.DoTempalFilter(nullptr, 16, 16, CT_YV12), 0);
  for (auto [w, h] : {std::pair{0, 16}, std::pair{16, 0}, std::pair{-16, 16}, std::pair{16, -2}}) {
    std::vector<uint8_t> c = f0;
    EXPECT_EQ(filter.DoTempalFilter(c.data(), w, h, CT_YV12), 0);
    EXPECT_TRUE(SameBytes(f0, c));
  }
}

TEST(DenoiseTemporal, ComplexityTurnsMotionSearchOff) {
  const int w = 48, h = 32;
  Rng rng(TestSeed());
  TestFilter filter(1, 0);
  int moving = 0;
  for (int t = 0; t < 6; ++t) {
    // Switched in mid-history, without StopFilter. The check applies from this very call, so
    // vectors found for frames 0 to 2 may not linger in the fields.
    if (t == 3) filter.ChangeComplexity(1);
    std::vector<uint8_t> f = MovingFrame(w, h, t, 3, 2, 2, rng);
    filter.DoTempalFilter(f.data(), w, h, CT_YV12);
    for (int i = 0; i < (w / 8) * (h / 8); ++i) {
      const bool nonZero = filter.forward()[i].x || filter.forward()[i].y || filter.backward()[i].x ||
                           filter.backward()[i].y;
      if (t >= 3) ASSERT_FALSE(nonZero) << "frame " << t << " block " << i;
      else moving += nonZero;
    }
  }
  EXPECT_GT(moving, 0) << "fixture must move while the search is on";
}

// The vector kernel set gives the plain set's bytes on whole sequences, for
// widths that are and are not multiples of 16.
TEST(DenoiseTemporal, KernelSetsAgreeOnSequences) {
  CheckOptions options;
  options.trials = 6;
  options.minWidth = 8;
  options.maxWidth = 96;
  options.minHeight = 8;
  options.maxHeight = 40;
  options.sweepWidths = {24, 40, 48, 56, 64, 72, 88};
  const Producer produce = [](Rng& rng, int width, int height, uint32_t mask) {
    // Rounds odd sizes down to even, 41 to 40; the minimum of 8 is unaffected.
    const int w = width & ~1, h = height & ~1;
    CVideoFilter filter(mask ? 1 : 0, 0);
    std::vector<uint8_t> all;
    for (int t = 0; t < 5; ++t) {
      std::vector<uint8_t> f = MovingFrame(w, h, t, rng.Uniform(-4, 4), rng.Uniform(-4, 4), 6, rng);
      if (filter.DoTempalFilter(f.data(), w, h, CT_YV12)) all.insert(all.end(), f.begin(), f.end());
    }
    return all;
  };
  ExpectImplementationsAgree("denoise_temporal", options, produce);
}

// Moving shapes plus noise: the filtered sequence is closer to the clean one.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, std::size_t n) {
  // Covers the first n bytes only, which the caller sets to the luma size. A mean squared error of
  // 16 gives 10 * log10(65025 / 16), about 36.1 dB; the floor on se avoids dividing by zero for
  // equal inputs.
  double se = 0;
  for (std::size_t i = 0; i < n; ++i) se += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  return 10 * std::log10(255.0 * 255.0 * n / (se > 0 ? se : 1e-9));
}

TEST(DenoiseTemporal, RaisesPsnrOfNoisySequence) {
  const int w = 128, h = 96;
  const std::size_t luma = static_cast<std::size_t>(w) * h;
  Rng rng(TestSeed());
  auto clean = [&](int t) {
    std::vector<uint8_t> f(FrameBytes(w, h), 128);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // A ramp from 60 to 91, with a disc of radius 20 moving by (3, 1) per frame and a dark
        // rectangle moving left by 2. The rectangle is drawn last and covers the disc where they
        // meet. Chroma stays at 128.
        int v = 60 + x / 4;
        const int dx = x - (30 + 3 * t), dy = y - (40 + t);
        if (dx * dx + dy * dy < 400) v = 200;
        if (x > 80 - 2 * t && x < 110 - 2 * t && y > 10 && y < 40) v = 30;
        f[static_cast<std::size_t>(y) * w + x] = static_cast<uint8_t>(v);
      }
    return f;
  };
  for (int mmx : {0, 1}) {
    CVideoFilter filter(mmx, 0);
    double before = 0, after = 0;
    int frames = 0;
    std::vector<uint8_t> lastClean;
    for (int t = 0; t < 12; ++t) {
      const std::vector<uint8_t> c = clean(t);
      std::vector<uint8_t> noisy = c;
      for (std::size_t i = 0; i < luma; ++i) {
        // Sum of three uniforms: roughly Gaussian, sigma about 4.
        const int n = rng.Uniform(-4, 4) + rng.Uniform(-4, 4) + rng.Uniform(-4, 4);
        noisy[i] = static_cast<uint8_t>(std::min(255, std::max(0, c[i] + n)));
      }
      const std::vector<uint8_t> noisyCopy = noisy;
      if (filter.DoTempalFilter(noisy.data(), w, h, CT_YV12)) {
        // Output is the preceding frame: compare with the preceding clean frame.
        after += Psnr(lastClean, noisy, luma);
        ++frames;
      }
      // Ten input frames, 1 to 10, which is why the sum is divided by 10 below. The outputs cover
      // frames 0 to 10 and have their own count.
      if (t > 0 && t < 11) before += Psnr(c, noisyCopy, luma);
      // Updated only after the comparison above, which needs the clean frame of the previous call.
      lastClean = c;
    }
    before /= 10;
    after /= frames;
    // A gain of 2.5 dB means the squared error falls by a factor of about 1.8.
    EXPECT_GT(after, before + 2.5) << "mmx " << mmx << ": PSNR " << before << " -> " << after;
  }
}

}  // namespace
}  // namespace lumoconv2::test
