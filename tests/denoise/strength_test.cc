// The strength mode: 0 is the fixed filter, noise estimates, monotone
// smoothing, scene cuts, moving detail, and every implementation against the
// scalar kernels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "common/cpu.h"
#include "denoise/strength_kernels.h"
#include "denoise/strength_noise.h"
#include "denoise_model.h"
#include "support/compare.h"
#include "support/impl_checker.h"
#include "support/random.h"

namespace lumoconv2::test {
namespace {

std::size_t FrameBytes(int w, int h) { return static_cast<std::size_t>(w) * h * 3 / 2; }

double Gaussian(Rng& rng) {
  const double u1 = (static_cast<double>(rng.Next() >> 11) + 0.5) / 9007199254740992.0;
  const double u2 = static_cast<double>(rng.Next() >> 11) / 9007199254740992.0;
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

// A clean frame from a level function of (x, y, plane), plus Gaussian noise.
template <class Level>
std::vector<uint8_t> Frame(int w, int h, Level level, double sigma, Rng& rng) {
  std::vector<uint8_t> f(FrameBytes(w, h));
  const std::size_t luma = static_cast<std::size_t>(w) * h;
  auto put = [&](uint8_t* p, double v) {
    const long q = std::lround(v + (sigma > 0 ? sigma * Gaussian(rng) : 0.0));
    *p = static_cast<uint8_t>(q < 0 ? 0 : q > 255 ? 255 : q);
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) put(&f[static_cast<std::size_t>(y) * w + x], level(x, y, 0));
  for (int k = 1; k <= 2; ++k)
    for (int y = 0; y < h / 2; ++y)
      for (int x = 0; x < w / 2; ++x)
        put(&f[(k == 1 ? luma : luma * 5 / 4) + static_cast<std::size_t>(y) * (w / 2) + x], level(2 * x, 2 * y, k));
  return f;
}

// Smooth content: gentle gradients and long waves, no texture at the scale of
// the estimators' high-pass.
double Smooth(int x, int y, int plane) {
  return 110 + 20 * plane + 25 * std::sin(x * 0.03 + plane) + 20 * std::cos(y * 0.04) + 0.1 * x;
}

double MeanAbsDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, std::size_t n) {
  double s = 0;
  for (std::size_t i = 0; i < n; ++i) s += std::abs(a[i] - b[i]);
  return s / static_cast<double>(n);
}

double LumaPsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, std::size_t n) {
  double se = 0;
  for (std::size_t i = 0; i < n; ++i) se += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  return 10 * std::log10(255.0 * 255.0 * n / (se > 0 ? se : 1e-3));
}

TEST(DenoiseStrength, ZeroIsTheFixedFilter) {
  const int w = 48, h = 32;
  for (bool switchedBack : {false, true}) {
    Rng rng(TestSeed());
    CVideoFilter filter(1, 0), plain(1, 0);
    filter.SetStrength(switchedBack ? LC2_STRENGTH_AUTO : 0.0f);
    ModelDenoiser model(true);
    for (int t = 0; t < 8; ++t) {
      if (switchedBack && t == 3) filter.SetStrength(0.0f);  // a new history starts here
      std::vector<uint8_t> f = MovingFrame(w, h, t, 2, -1, 6, rng), g = f, expected;
      filter.DoSpaceFilter(f.data(), w, h);
      plain.DoSpaceFilter(g.data(), w, h);
      if (!switchedBack || t >= 3) {
        ASSERT_TRUE(SameBytes(g, f)) << "spatial, frame " << t;
      }
      const int r = filter.DoTempalFilter(f.data(), w, h, CT_YV12);
      if (switchedBack && t < 3) continue;
      const bool out = model.Push(g, w, h, &expected);
      ASSERT_EQ(r, out ? 1 : 0) << "frame " << t;
      if (out) {
        ASSERT_TRUE(SameBytes(expected, f)) << "temporal, frame " << t << " switched " << switchedBack;
      }
    }
  }
}

// The strength mode keeps the history rules of the fixed filter: one frame
// behind, a new history after StopFilter or a size change, refusals untouched.
TEST(DenoiseStrength, HistoryLikeTheFixedFilter) {
  struct Size {
    int w, h;
  };
  for (const Size& s : {Size{1, 1}, Size{7, 3}, Size{40, 24}}) {
    Rng rng(TestSeed());
    CVideoFilter filter(1, 0);
    filter.SetStrength(LC2_STRENGTH_AUTO);
    std::vector<uint8_t> f = MovingFrame(s.w, s.h, 0, 1, 0, 4, rng), first = f;
    EXPECT_EQ(filter.DoTempalFilter(f.data(), s.w, s.h, CT_YV12), 0) << s.w << "x" << s.h;
    EXPECT_TRUE(SameBytes(first, f)) << "the first frame is only stored";
    std::vector<uint8_t> g = MovingFrame(s.w, s.h, 1, 1, 0, 4, rng), refused = g;
    EXPECT_EQ(filter.DoTempalFilter(refused.data(), s.w, s.h, static_cast<E_ColorType>(3)), 0);
    EXPECT_TRUE(SameBytes(g, refused)) << "a refused colour type leaves the frame alone";
    EXPECT_EQ(filter.DoTempalFilter(g.data(), s.w, s.h, CT_YV12), 1) << s.w << "x" << s.h;
    filter.StopFilter();
    EXPECT_EQ(filter.DoTempalFilter(g.data(), s.w, s.h, CT_YV12), 0) << "StopFilter starts a new history";
    EXPECT_EQ(filter.DoTempalFilter(g.data(), s.w, s.h, CT_YV12), 1);
    std::vector<uint8_t> taller = MovingFrame(s.w, s.h + 2, 2, 1, 0, 4, rng);
    EXPECT_EQ(filter.DoTempalFilter(taller.data(), s.w, s.h + 2, CT_YV12), 0) << "a new size starts a new history";
  }
}

// Both estimates on Gaussian noise of static smooth content, and the temporal
// one following a change of the noise level.
TEST(DenoiseStrength, NoiseEstimatesWithinFifteenPercent) {
  const int w = 192, h = 128;
  struct Case {
    double before, after;
  };
  for (const Case& c : {Case{2, 2}, Case{5, 5}, Case{10, 10}, Case{16, 16}, Case{3, 9}, Case{12, 4}}) {
    Rng rng(TestSeed() + static_cast<uint64_t>(c.before * 10 + c.after));
    TestFilter temporal(1, 0), spatial(1, 0);
    temporal.SetStrength(LC2_STRENGTH_AUTO);
    spatial.SetStrength(LC2_STRENGTH_AUTO);
    for (int t = 0; t < 16; ++t) {
      const double sigma = t < 8 ? c.before : c.after;
      std::vector<uint8_t> f = Frame(w, h, Smooth, sigma, rng), g = f;
      temporal.DoTempalFilter(f.data(), w, h, CT_YV12);
      spatial.DoSpaceFilter(g.data(), w, h);
      if (t != 7 && t != 15) continue;
      for (int plane : {0, 1}) {
        EXPECT_NEAR(temporal.strength()->TemporalNoise(plane), sigma, 0.15 * sigma)
            << "temporal, plane " << plane << ", frame " << t << ", sigma " << sigma;
        EXPECT_NEAR(spatial.strength()->SpatialNoise(plane), sigma, 0.15 * sigma)
            << "spatial, plane " << plane << ", frame " << t << ", sigma " << sigma;
      }
    }
  }
}

// The residual of the temporal estimate against a model: luma blocks and
// interleaved chroma pairs; a reference that differs by a constant per plane
// (a shift of a gradient) measures no noise at all.
TEST(DenoiseStrength, ResidualSpreadIsTheDeviationAboutTheMean) {
  Rng rng(TestSeed());
  const int stride = 40;
  for (int trial = 0; trial < 32; ++trial) {
    const int rows = trial % 2 ? 8 : 16, step = rows == 16 ? 1 : 2;
    const bool offsetOnly = (trial & 2) != 0;
    std::vector<uint8_t> a(static_cast<std::size_t>(stride) * rows), ref(a.size());
    const int offsets[2] = {rng.Uniform(-30, 30), rng.Uniform(-30, 30)};
    for (std::size_t i = 0; i < a.size(); ++i) {
      ref[i] = static_cast<uint8_t>(rng.Uniform(40, 200));
      a[i] = static_cast<uint8_t>(ref[i] + offsets[i % 2 * (step - 1)] + (offsetOnly ? 0 : rng.Uniform(-12, 12)));
    }
    double expected = 0;
    const int n = rows * 16 / step;
    for (int c = 0; c < step; ++c) {
      double mean = 0, dev = 0;
      for (int r = 0; r < rows; ++r)
        for (int x = c; x < 16; x += step) mean += a[r * stride + x] - ref[r * stride + x];
      mean /= n;
      for (int r = 0; r < rows; ++r)
        for (int x = c; x < 16; x += step) dev += std::abs(a[r * stride + x] - ref[r * stride + x] - mean);
      expected += dev * std::sqrt(n / (n - 1.0));
    }
    const int got = ResidualSpread(a.data(), ref.data(), stride, rows, step);
    EXPECT_NEAR(got, expected, 0.5 + 1e-9) << "trial " << trial;
    if (offsetOnly) {
      EXPECT_EQ(got, 0) << "trial " << trial;
    }
  }
}

// Mean |high-pass| of the luma plane: lower is smoother.
double Roughness(const std::vector<uint8_t>& f, int w, int h) {
  double s = 0;
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x) {
      const uint8_t* p = &f[static_cast<std::size_t>(y) * w + x];
      s += std::abs(4 * p[0] - p[-1] - p[1] - p[-w] - p[w]);
    }
  return s / ((w - 2.0) * (h - 2.0));
}

TEST(DenoiseStrength, MoreSigmaIsSmoother) {
  const int w = 96, h = 64;
  // Non-increasing (within 1 %) from one strength to the next: a temporal
  // filter whose weights are all full cannot smooth still content more. And
  // clearly smoother from the first to the last.
  for (int which : {0, 1, 2}) {  // spatial, temporal, both
    double last = 1e9, first = 0;
    for (float sigma : {0.5f, 1.5f, 3.0f, 6.0f}) {
      Rng rng(TestSeed());
      CVideoFilter filter(1, 0);
      filter.SetStrength(sigma);
      std::vector<uint8_t> out;
      for (int t = 0; t < 6; ++t) {
        std::vector<uint8_t> f = Frame(w, h, Smooth, 4.0, rng);
        if (which != 1) filter.DoSpaceFilter(f.data(), w, h);
        if (which != 0 && !filter.DoTempalFilter(f.data(), w, h, CT_YV12)) continue;
        out = f;
      }
      const double rough = Roughness(out, w, h);
      EXPECT_LE(rough, 1.01 * last) << "filter " << which << ", sigma " << sigma;
      if (first == 0) first = rough;
      last = rough;
    }
    EXPECT_LT(last, 0.7 * first) << "filter " << which;
  }
}

// Two scenes whose pictures differ by anything from 0 to 60 levels: across the
// cut, no pixel is pulled toward the other scene.
TEST(DenoiseStrength, SceneCutDoesNotGhost) {
  const int w = 128, h = 96;
  const std::size_t luma = static_cast<std::size_t>(w) * h;
  auto sceneA = [](int x, int y, int plane) { return 100 + 10 * plane + 30 * std::sin(x * 0.14) + 0.0 * y; };
  auto sceneB = [](int x, int y, int plane) { return 100 + 10 * plane + 30 * std::sin(y * 0.2 + 1) + 0.0 * x; };
  Rng unused(1);  // no noise is drawn for the clean pictures
  const std::vector<uint8_t> cleanA = Frame(w, h, sceneA, 0, unused);
  const std::vector<uint8_t> cleanB = Frame(w, h, sceneB, 0, unused);
  for (float strength : {LC2_STRENGTH_AUTO, 4.0f, 8.0f}) {
    Rng rng(TestSeed());
    CVideoFilter filter(1, 0);
    filter.SetStrength(strength);
    std::vector<std::vector<uint8_t>> noisy, out;
    for (int t = 0; t < 12; ++t) {
      noisy.push_back(t < 6 ? Frame(w, h, sceneA, 4.0, rng) : Frame(w, h, sceneB, 4.0, rng));
      std::vector<uint8_t> f = noisy.back();
      if (filter.DoTempalFilter(f.data(), w, h, CT_YV12)) out.push_back(f);
    }
    ASSERT_EQ(out.size(), 11u);
    // out[t] is frame t. Pull toward the other scene, over pixels where the
    // scenes differ by 2 to 24 levels (well within what blending accepts).
    for (int t : {5, 6}) {
      const std::vector<uint8_t>& own = t < 6 ? cleanA : cleanB;
      const std::vector<uint8_t>& other = t < 6 ? cleanB : cleanA;
      double pull = 0;
      int n = 0;
      for (std::size_t i = 0; i < luma; ++i) {
        const int d = other[i] - own[i];
        if (std::abs(d) < 2 || std::abs(d) > 24) continue;
        pull += (out[t][i] - own[i]) * (d > 0 ? 1 : -1);
        ++n;
      }
      ASSERT_GT(n, 1000) << "fixture";
      EXPECT_LT(pull / n, 0.5) << "strength " << strength << ", frame " << t;
    }
    // Within the new scene the filter works again.
    EXPECT_LT(MeanAbsDiff(out[9], cleanB, luma), 0.8 * MeanAbsDiff(noisy[9], cleanB, luma)) << strength;
  }
}

// Smooth still content stays in place: a vector that matches it about as well
// by a shift of several pixels does not take over the field, whose blocks
// would then blend with content from elsewhere.
TEST(DenoiseStrength, StillSmoothContentStaysInPlace) {
  const int w = 192, h = 128;
  const std::size_t luma = static_cast<std::size_t>(w) * h;
  Rng unused(1);
  const std::vector<uint8_t> clean = Frame(w, h, Smooth, 0, unused);
  for (uint64_t clip = 0; clip < 8; ++clip) {
    Rng rng(TestSeed() * 8 + clip);
    CVideoFilter filter(1, 0);
    filter.SetStrength(LC2_STRENGTH_AUTO);
    double worstIn = 1e9, worstOut = 1e9;
    for (int t = 0; t < 12; ++t) {
      std::vector<uint8_t> f = Frame(w, h, Smooth, 5.0, rng);
      worstIn = std::min(worstIn, LumaPsnr(f, clean, luma));
      if (filter.DoTempalFilter(f.data(), w, h, CT_YV12) && t >= 4) worstOut = std::min(worstOut, LumaPsnr(f, clean, luma));
    }
    // Blended in place, every output frame gains well over 5 dB.
    EXPECT_GT(worstOut, worstIn + 5.0) << "clip " << clip;
  }
}

// A clean textured picture moving by up to 12 pixels per frame, whole or
// fractional, comes out nearly unchanged; with noise added it comes out
// closer to the clean one.
TEST(DenoiseStrength, MovingDetailKept) {
  const int w = 160, h = 96;
  const std::size_t luma = static_cast<std::size_t>(w) * h;
  struct Case {
    double vx, vy;  // pixels per frame
    bool tiles;     // flat tiles with sharp edges (whole-pixel motion only), else smooth waves
  };
  const Case cases[] = {{1, 0, true}, {3, 1, true}, {7, 3, true}, {12, 6, true}, {1.5, 0, false}, {4.5, 2.5, false}};
  for (const Case& c : cases) {
    for (double noise : {0.0, 5.0}) {
      Rng rng(TestSeed() + static_cast<uint64_t>(c.vx * 2));
      CVideoFilter filter(1, 0);
      filter.SetStrength(LC2_STRENGTH_AUTO);
      std::vector<std::vector<uint8_t>> clean;
      double psnrIn = 0, psnrOut = 0;
      int outputs = 0;
      for (int t = 0; t < 8; ++t) {
        auto texture = [&](int x, int y, int plane) {
          const double u = x + c.vx * t, v = y + c.vy * t;
          if (!c.tiles) return 120 + 10 * plane + 50 * std::sin(u * 0.3) * std::cos(v * 0.25) + 25 * std::sin((u + v) * 0.15);
          const int tile = (static_cast<int>(u + 1000) / 37 * 7 + static_cast<int>(v + 1000) / 29 * 3) % 5;
          return 60 + 10 * plane + 30 * tile + 10 * std::sin(u * 0.05) * std::cos(v * 0.04);
        };
        clean.push_back(Frame(w, h, texture, 0, rng));
        std::vector<uint8_t> f = Frame(w, h, texture, noise, rng);
        if (t > 0) psnrIn += LumaPsnr(f, clean.back(), luma);
        filter.DoSpaceFilter(f.data(), w, h);
        if (filter.DoTempalFilter(f.data(), w, h, CT_YV12) && t >= 2) {
          psnrOut += LumaPsnr(f, clean[t - 1], luma);
          ++outputs;
        }
      }
      psnrOut /= outputs;
      psnrIn /= 7;
      if (noise == 0) EXPECT_GT(psnrOut, 48.0) << "clean, motion " << c.vx << ", " << c.vy;
      else EXPECT_GT(psnrOut, psnrIn + 2.0) << "noisy, motion " << c.vx << ", " << c.vy;
    }
  }
}

// --- Implementations against the scalar kernels -----------------------------

BlendWeights RandomWeights(Rng& rng) {
  BlendWeights w;
  const int t1 = rng.Uniform(0, 300), t1n = rng.Uniform(0, 300);
  w.older = MakeRamp(rng.Uniform(0, t1), t1, 64);
  w.newer = MakeRamp(rng.Uniform(0, t1n), t1n, 64);
  w.olderBoth = static_cast<int16_t>(rng.Uniform(0, 128));
  w.olderAlone = static_cast<int16_t>(rng.Uniform(0, 128));
  w.newerBoth = static_cast<int16_t>(rng.Uniform(0, 128 - w.olderBoth));
  w.newerAlone = static_cast<int16_t>(rng.Uniform(0, 128 - w.olderAlone));
  return w;
}

TEST(DenoiseStrength, KernelsAgree) {
  CheckOptions options;
  options.trials = 60;
  options.minWidth = 1;
  options.maxWidth = 100;
  options.sweepWidths = {1, 2, 15, 16, 17, 31, 32, 33, 48, 63, 64, 65};
  // Spatial rows of every length from three random rows.
  ExpectImplementationsAgree("strength_space_row", options, [](Rng& rng, int width, int, uint32_t) {
    std::vector<uint8_t> rows[3], out(static_cast<std::size_t>(width));
    for (auto& r : rows) {
      r.resize(static_cast<std::size_t>(width) + 2);
      FillPattern(rng, r.data(), r.size());
    }
    const int t1 = rng.Uniform(0, 300);
    const Ramp gate = MakeRamp(rng.Uniform(0, t1), t1, 16);
    SelectStrengthKernels().spaceRow(out.data(), rows[0].data() + 1, rows[1].data() + 1, rows[2].data() + 1, width,
                                     gate);
    return out;
  });
  // Chroma rows paired and split again, next to the pairs of a scalar model.
  ExpectImplementationsAgree("strength_chroma_pairs", options, [](Rng& rng, int width, int, uint32_t) {
    const std::size_t n = static_cast<std::size_t>(width);
    std::vector<uint8_t> u(n), v(n), paired(2 * n), back(2 * n);
    FillPattern(rng, u.data(), n);
    FillPattern(rng, v.data(), n);
    const StrengthKernels k = SelectStrengthKernels();
    k.pairRow(paired.data(), u.data(), v.data(), width);
    for (std::size_t x = 0; x < n; ++x) {
      EXPECT_EQ(paired[2 * x], u[x]);
      EXPECT_EQ(paired[2 * x + 1], v[x]);
    }
    k.splitRow(back.data(), back.data() + n, paired.data(), width);
    EXPECT_TRUE(std::equal(u.begin(), u.end(), back.begin()) && std::equal(v.begin(), v.end(), back.begin() + n));
    return paired;
  });
  // SADs, half-pixel chroma blocks and blends of luma and chroma blocks,
  // weights and gates at random.
  ExpectImplementationsAgree("strength_blocks", options, [](Rng& rng, int width, int, uint32_t) {
    const int stride = 16 + width;
    // 17 rows and a byte: the half-pixel move of a 16x16 block reads one more of each.
    std::vector<uint8_t> c(static_cast<std::size_t>(stride) * 17 + 1), p(c.size()), n(c.size());
    FillPattern(rng, c.data(), c.size());
    FillPattern(rng, p.data(), p.size());
    FillPattern(rng, n.data(), n.size());
    if (rng.Coin())  // references close to the block, so the weights are mostly partial
      for (std::size_t i = 0; i < c.size(); ++i) {
        p[i] = static_cast<uint8_t>(std::min(255, std::max(0, c[i] + rng.Uniform(-40, 40))));
        n[i] = static_cast<uint8_t>(std::min(255, std::max(0, c[i] + rng.Uniform(-40, 40))));
      }
    const StrengthKernels k = SelectStrengthKernels();
    std::vector<uint8_t> result;
    // Luma blocks (16 rows, step 1) and interleaved chroma pairs (8 rows, step 2).
    for (int rows : {16, 8})
      for (int half = 0; half < 4; ++half) {
        const int v = k.sad(c.data(), rows == 16 ? p.data() : n.data() + 3, stride, rows, rows == 16 ? 1 : 2,
                            (half & 1) != 0, half > 1);
        for (int s = 0; s < 32; s += 8) result.push_back(static_cast<uint8_t>(v >> s));
      }
    // The noise estimate's high-pass sum of an 8x8 block and its clipping flag,
    // a pixel of the block at 0 or 255 now and then.
    std::vector<uint8_t> flat(n);
    if (rng.Coin()) flat[static_cast<std::size_t>(stride) * rng.Uniform(1, 8) + rng.Uniform(1, 8)] = rng.Coin() ? 0 : 255;
    bool clipped = false;
    const int highPass = k.highPass(flat.data() + stride + 1, stride, &clipped);
    for (int s = 0; s < 32; s += 8) result.push_back(static_cast<uint8_t>(highPass >> s));
    result.push_back(clipped ? 1 : 0);
    std::vector<uint8_t> half(static_cast<std::size_t>(stride) * 15 + 16);
    const int halfRows = rng.Coin() ? 16 : 8;
    k.halfPel(half.data(), n.data(), stride, halfRows, halfRows == 16 ? 1 : 2, rng.Coin(), rng.Coin());
    result.insert(result.end(), half.begin(), half.end());
    const BlendWeights w = RandomWeights(rng);
    k.blend(c.data(), p.data(), n.data(), stride, rng.Coin() ? 16 : 8, w, rng.Uniform(0, 64), rng.Uniform(0, 64));
    result.insert(result.end(), c.begin(), c.end());
    return result;
  });
}

// Whole sequences (search, blend, estimates, spatial filter) for random sizes,
// odd ones included, fixed and estimated strengths.
TEST(DenoiseStrength, ImplementationsAgreeOnSequences) {
  CheckOptions options;
  options.trials = 8;
  options.minWidth = 1;
  options.maxWidth = 90;
  options.minHeight = 1;
  options.maxHeight = 40;
  options.sweepWidths = {1, 2, 5, 16, 17, 34, 48, 66};
  const Producer produce = [](Rng& rng, int w, int h, uint32_t) {
    CVideoFilter filter(1, 0);
    const float strengths[] = {LC2_STRENGTH_AUTO, 2.0f, 7.5f, 30.0f};
    filter.SetStrength(strengths[rng.Uniform(0, 3)]);
    std::vector<uint8_t> all;
    const int vx = rng.Uniform(-9, 9), vy = rng.Uniform(-6, 6), noise = rng.Uniform(0, 12);
    for (int t = 0; t < 6; ++t) {
      std::vector<uint8_t> f = MovingFrame(w, h, t, vx, vy, noise, rng);
      filter.DoSpaceFilter(f.data(), w, h);
      all.insert(all.end(), f.begin(), f.end());
      if (filter.DoTempalFilter(f.data(), w, h, CT_YV12)) all.insert(all.end(), f.begin(), f.end());
    }
    return all;
  };
  ExpectImplementationsAgree("strength_sequences", options, produce);
}

}  // namespace
}  // namespace lumoconv2::test
