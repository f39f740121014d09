// CNewScale: geometry rules, the one-row/one-column shift of the two-tap
// convention, weights summing to 63 at fractional positions, strides, the
// direct half-size path and the refusals, checked against an independent
// per-pixel model written in source coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "lumoconv2/new_scale.h"
#include "support/compare.h"
#include "support/guarded_buffer.h"
#include "support/random.h"

namespace lumoconv2::test {
namespace {

struct AxisModel {
  std::vector<int> w0, w1;
  std::vector<long long> n;
};

// Per output position: p = i * (src / dst) in single precision, n = trunc(p),
// weights trunc(64 - f) and trunc(f) with f = 64 * (p - n).
AxisModel ModelAxis(unsigned count, unsigned src, unsigned dst) {
  AxisModel a;
  const float ratio = static_cast<float>(src) / static_cast<float>(dst);
  for (unsigned i = 0; i < count; ++i) {
    const float p = static_cast<float>(i) * ratio;
    const long long n = static_cast<long long>(p);
    const float f = (p - static_cast<float>(n)) * 64.0f;
    a.n.push_back(n);
    a.w0.push_back(static_cast<int>(64.0f - f));
    a.w1.push_back(static_cast<int>(f));
  }
  return a;
}

long long Clamp(long long v, long long hi) { return v < 0 ? 0 : v > hi ? hi : v; }

// Output (i, j) blends source rows n-1 and n (clamped into the rounded image),
// then columns n-1 and n of that, truncating at each step.
std::vector<uint8_t> ModelScale(const std::vector<uint8_t>& src, unsigned stride, unsigned W, unsigned H,
                                unsigned DW, unsigned DH, int B) {
  const unsigned w = W & ~3u, h = H & ~3u, dw = DW & ~3u, dh = DH & ~3u;
  const std::size_t rowStride = stride > w * B ? stride : w * B;
  const AxisModel ry = ModelAxis(dh, H, DH), rx = ModelAxis(dw, W, DW);
  auto S = [&](long long r, long long x, int c) {
    return static_cast<int>(src[Clamp(r, h - 1) * rowStride + Clamp(x, w - 1) * B + c]);
  };
  std::vector<uint8_t> out(std::size_t{dw} * dh * B);
  for (unsigned i = 0; i < dh; ++i)
    for (unsigned j = 0; j < dw; ++j)
      for (int c = 0; c < B; ++c) {
        auto V = [&](long long x) { return (S(ry.n[i] - 1, x, c) * ry.w0[i] + S(ry.n[i], x, c) * ry.w1[i]) >> 6; };
        const int v = (V(rx.n[j] - 1) * rx.w0[j] + V(rx.n[j]) * rx.w1[j]) >> 6;
        out[(std::size_t{i} * dw + j) * B + c] = static_cast<uint8_t>(v > 255 ? 255 : v);
      }
  return out;
}

std::vector<uint8_t> RunScale(const std::vector<uint8_t>& src, unsigned stride, unsigned W, unsigned H,
                              unsigned DW, unsigned DH, unsigned bpp) {
  CNewScale s;
  EXPECT_TRUE(s.Init(W, H, DW, DH, bpp));
  const int B = static_cast<int>(bpp & 7);
  GuardedBuffer dst(std::size_t{DW & ~3u} * (DH & ~3u) * B);
  EXPECT_TRUE(s.Scale(src.data(), stride, dst.data()));
  EXPECT_TRUE(dst.CanariesIntact());
  return std::vector<uint8_t>(dst.data(), dst.data() + dst.size());
}

TEST(NewScale, BytesPerPixelRule) {
  struct Case {
    unsigned bpp;
    bool ok;
  };
  for (const Case c : {Case{0, false}, {1, true}, {2, false}, {3, true}, {4, true}, {5, false}, {6, false},
                       {7, false}, {10, false}, {11, true}, {12, true}}) {
    CNewScale s;
    EXPECT_EQ(s.Init(16, 16, 8, 8, c.bpp), c.ok) << "bytes per pixel " << c.bpp;
  }
  // 11 is scaled exactly as 3 bytes per pixel, 12 as 4.
  Rng rng(TestSeed());
  const std::vector<uint8_t> src = RandomBytes(rng, 20 * 12 * 4);
  EXPECT_TRUE(SameBytes(RunScale(src, 0, 20, 12, 12, 8, 3), RunScale(src, 0, 20, 12, 12, 8, 11)));
  EXPECT_TRUE(SameBytes(RunScale(src, 0, 20, 12, 12, 8, 4), RunScale(src, 0, 20, 12, 12, 8, 12)));
}

TEST(NewScale, OneToOneShiftsByOneRowAndColumn) {
  Rng rng(TestSeed());
  const std::vector<uint8_t> src = RandomBytes(rng, 64 * 64 * 4);
  const std::vector<uint8_t> out = RunScale(src, 64 * 4, 64, 64, 64, 64, 4);
  std::vector<uint8_t> expected(out.size());
  for (int i = 0; i < 64; ++i)
    for (int j = 0; j < 64; ++j)
      for (int c = 0; c < 4; ++c)
        expected[(i * 64 + j) * 4 + c] = src[((i ? i - 1 : 0) * 64 + (j ? j - 1 : 0)) * 4 + c];
  EXPECT_TRUE(SameBytes(expected, out, 64 * 4, 4));
}

TEST(NewScale, HalvingTakesRowsAndColumnsMinusOneOneThreeFive) {
  std::vector<uint8_t> src(64);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) src[r * 8 + c] = static_cast<uint8_t>(r * 16 + c);
  const std::vector<uint8_t> out = RunScale(src, 8, 8, 8, 4, 4, 1);
  const int taken[4] = {0, 1, 3, 5};
  std::vector<uint8_t> expected;
  for (int r : taken)
    for (int c : taken) expected.push_back(static_cast<uint8_t>(r * 16 + c));
  EXPECT_TRUE(SameBytes(expected, out, 4, 1));
}

TEST(NewScale, FlatWhiteLosesOneStepPerFractionalAxis) {
  // 12 x 12 -> 20 x 20: ratio 0.6 mixes whole and fractional positions.
  const std::vector<uint8_t> src(12 * 12 * 3, 255);
  const std::vector<uint8_t> out = RunScale(src, 0, 12, 12, 20, 20, 3);
  const AxisModel a = ModelAxis(20, 12, 20);
  bool seen[3] = {false, false, false};
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j) {
      const int fractional = (a.w0[i] + a.w1[i] == 63) + (a.w0[j] + a.w1[j] == 63);
      const uint8_t want = fractional == 0 ? 255 : fractional == 1 ? 251 : 247;
      seen[fractional] = true;
      ASSERT_EQ(out[(i * 20 + j) * 3], want) << "at " << i << "," << j;
      ASSERT_EQ(out[(i * 20 + j) * 3 + 2], want) << "at " << i << "," << j;
    }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

TEST(NewScale, MatchesModelOnRandomGeometries) {
  Rng rng(TestSeed() ^ 0x51);
  for (int trial = 0; trial < 60; ++trial) {
    const unsigned bpps[3] = {1, 3, 4};
    const unsigned B = bpps[trial % 3];
    const unsigned W = rng.Uniform(4, 70), H = rng.Uniform(4, 40);
    const unsigned DW = rng.Uniform(4, 90), DH = rng.Uniform(4, 50);
    const unsigned R = (W & ~3u) * B;
    // Strides below, at and above the working row length.
    const unsigned strides[3] = {R - 1, R, R + 1 + static_cast<unsigned>(rng.Uniform(0, 9))};
    const unsigned stride = strides[rng.Uniform(0, 2)];
    const std::size_t srcBytes = stride > R ? std::size_t{stride} * (H & ~3u) : std::size_t{R} * (H & ~3u);
    const std::vector<uint8_t> src = RandomBytes(rng, srcBytes);
    const auto expected = ModelScale(src, stride, W, H, DW, DH, B);
    EXPECT_TRUE(SameBytes(expected, RunScale(src, stride, W, H, DW, DH, B), (DW & ~3u) * B, B))
        << W << "x" << H << " -> " << DW << "x" << DH << " bpp " << B << " stride " << stride;
  }
}

// Sources wider than one column chunk of the vertical pass (and, at 2100 x 4
// bytes, wide enough for narrower bands), against the model.
TEST(NewScale, WideSourcesMatchModel) {
  struct Case {
    unsigned W, H, DW, DH, B;
  } cases[] = {{1100, 12, 40, 8, 1}, {1027, 9, 1031, 10, 3}, {2100, 40, 24, 36, 4}, {2051, 23, 60, 42, 3}};
  Rng rng(TestSeed() ^ 0x57);
  for (const Case& c : cases) {
    const unsigned stride = (c.W & ~3u) * c.B;
    const std::vector<uint8_t> src = RandomBytes(rng, std::size_t{stride} * (c.H & ~3u));
    EXPECT_TRUE(SameBytes(ModelScale(src, stride, c.W, c.H, c.DW, c.DH, c.B),
                          RunScale(src, stride, c.W, c.H, c.DW, c.DH, c.B), (c.DW & ~3u) * c.B, c.B))
        << c.W << "x" << c.H << " -> " << c.DW << "x" << c.DH << " bpp " << c.B;
  }
}

TEST(NewScale, StridesAboveAndBelowTheRowLength) {
  // 8 x 4 at 4 bytes per pixel: R = 32. A wider stride takes rows at that
  // stride (the gap bytes never matter); a narrower one reads packed rows.
  Rng rng(TestSeed() ^ 0x57);
  const std::vector<uint8_t> packed = RandomBytes(rng, 32 * 4);
  std::vector<uint8_t> wide(48 * 4, 0xEE);
  for (int r = 0; r < 4; ++r)
    for (int b = 0; b < 32; ++b) wide[r * 48 + b] = packed[r * 32 + b];
  const auto reference = RunScale(packed, 32, 8, 4, 12, 8, 4);
  EXPECT_TRUE(SameBytes(reference, ModelScale(packed, 32, 8, 4, 12, 8, 4)));
  EXPECT_TRUE(SameBytes(reference, RunScale(wide, 48, 8, 4, 12, 8, 4)));
  EXPECT_TRUE(SameBytes(reference, RunScale(packed, 8, 8, 4, 12, 8, 4)));
  EXPECT_TRUE(SameBytes(reference, RunScale(packed, 0, 8, 4, 12, 8, 4)));
}

TEST(NewScale, SizesRoundDownAndOutputIsPacked) {
  // Source 642 wide is worked as 640 columns (rows still 642 pixels apart);
  // 321 x 241 comes out as 320 x 240 at 320 pixels per row.
  Rng rng(TestSeed() ^ 0x64);
  const unsigned stride = 642 * 3;
  const std::vector<uint8_t> src = RandomBytes(rng, std::size_t{stride} * 12);
  const auto out = RunScale(src, stride, 642, 12, 321, 241, 3);
  ASSERT_EQ(out.size(), std::size_t{320} * 240 * 3);
  EXPECT_TRUE(SameBytes(ModelScale(src, stride, 642, 12, 321, 241, 3), out, 320 * 3, 3));
  // The last two source columns never reach the output.
  std::vector<uint8_t> changed = src;
  for (int r = 0; r < 12; ++r)
    for (int b = 640 * 3; b < 642 * 3; ++b) changed[r * stride + b] ^= 0xFF;
  EXPECT_TRUE(SameBytes(out, RunScale(changed, stride, 642, 12, 321, 241, 3)));
}

TEST(NewScale, NullArgumentsAndUnpreparedObjectAreRefused) {
  std::vector<uint8_t> src(16 * 16 * 4, 7), dst(8 * 8 * 4, 0x33);
  CNewScale s;
  // Not prepared: nothing runs, nothing is written.
  EXPECT_FALSE(s.Scale(src.data(), 64, dst.data()));
  EXPECT_FALSE(s.ScaleI(dst.data()));
  EXPECT_FALSE(s.ScaleIII(dst.data()));
  EXPECT_FALSE(s.ScaleIV(dst.data()));
  ASSERT_TRUE(s.Init(16, 16, 8, 8, 4));
  EXPECT_FALSE(s.Scale(nullptr, 64, dst.data()));
  EXPECT_FALSE(s.Scale(src.data(), 64, nullptr));
  EXPECT_EQ(dst, std::vector<uint8_t>(dst.size(), 0x33));
  // The passes for another pixel size would overrun the buffer sized for 4.
  EXPECT_FALSE(s.ScaleI(dst.data()));
  EXPECT_FALSE(s.ScaleIII(dst.data()));
  s.UnInit();
  s.UnInit();  // repeated release is harmless
  EXPECT_FALSE(s.Scale(src.data(), 64, dst.data()));
}

TEST(NewScale, DegenerateSizesAreRefused) {
  struct Case {
    unsigned w, h, dw, dh;
  };
  // A zero destination would divide by zero; any size under 4 rounds to no
  // pixel, however large the other sizes (the tables of a 2^30-wide row would
  // take 12 GB); byte counts past the address space wrap.
  const unsigned huge = 1u << 30, most = 0xFFFFFFFCu;
  for (const Case c : {Case{16, 16, 0, 8}, {16, 16, 8, 0}, {3, 16, 8, 8}, {16, 3, 8, 8}, {0, 0, 8, 8},
                       {16, 16, 3, 8}, {16, 16, 8, 3}, {64, 64, huge, 1}, {64, 64, 1, huge}, {64, 64, 1u << 20, 2},
                       {most, most, 8, 8}, {8, 8, most, most}}) {
    CNewScale s;
    EXPECT_FALSE(s.Init(c.w, c.h, c.dw, c.dh, 4)) << c.w << "x" << c.h << " -> " << c.dw << "x" << c.dh;
    std::vector<uint8_t> src(64 * 4, 1), dst(64 * 4, 0x33);
    EXPECT_FALSE(s.Scale(src.data(), 0, dst.data()));
    EXPECT_FALSE(s.ScaleIV(dst.data()));
    EXPECT_EQ(dst, std::vector<uint8_t>(dst.size(), 0x33));
  }
  // The smallest geometry that holds a pixel works.
  CNewScale s;
  EXPECT_TRUE(s.Init(4, 4, 4, 4, 1));
}

TEST(NewScale, ReInitReplacesThePreparationAndPassesRescaleTheLoadedSource) {
  Rng rng(TestSeed() ^ 0x99);
  const std::vector<uint8_t> a = RandomBytes(rng, 24 * 16 * 4);
  CNewScale s;
  ASSERT_TRUE(s.Init(40, 40, 8, 8, 1));
  ASSERT_TRUE(s.Init(24, 16, 36, 20, 4));  // without UnInit: the old buffer is released
  std::vector<uint8_t> out(36 * 20 * 4), again(36 * 20 * 4);
  ASSERT_TRUE(s.Scale(a.data(), 0, out.data()));
  EXPECT_TRUE(SameBytes(ModelScale(a, 0, 24, 16, 36, 20, 4), out));
  ASSERT_TRUE(s.ScaleIV(again.data()));
  EXPECT_TRUE(SameBytes(out, again));

  // Shrinking and growing alike: the direct passes rescale what Scale loaded,
  // whatever happens to the caller's buffer afterwards; the last three keep a
  // result or a source above half a megabyte, whose copy bypasses the caches,
  // with rows that are not all 16-byte aligned.
  struct Case {
    unsigned w, h, dw, dh, bpp;
  };
  for (const Case c : {Case{36, 20, 24, 16, 4}, {36, 20, 24, 16, 3}, {40, 40, 12, 8, 1}, {12, 8, 40, 24, 1},
                       {700, 400, 600, 300, 4}, {500, 360, 620, 420, 3}, {1002, 600, 1200, 640, 1}}) {
    CNewScale t;
    ASSERT_TRUE(t.Init(c.w, c.h, c.dw, c.dh, c.bpp));
    for (int round = 0; round < 2; ++round) {
      std::vector<uint8_t> src = RandomBytes(rng, std::size_t{c.w} * c.h * c.bpp);
      const auto expected = ModelScale(src, 0, c.w, c.h, c.dw, c.dh, c.bpp);
      std::vector<uint8_t> first(expected.size()), rerun(expected.size());
      ASSERT_TRUE(t.Scale(src.data(), 0, first.data()));
      std::fill(src.begin(), src.end(), 0x42);
      const bool ok = c.bpp == 1   ? t.ScaleI(rerun.data())
                      : c.bpp == 3 ? t.ScaleIII(rerun.data())
                                   : t.ScaleIV(rerun.data());
      ASSERT_TRUE(ok);
      EXPECT_TRUE(SameBytes(expected, first)) << c.w << "x" << c.h << " -> " << c.dw << "x" << c.dh;
      EXPECT_TRUE(SameBytes(expected, rerun)) << c.w << "x" << c.h << " -> " << c.dw << "x" << c.dh;
    }
  }
}

TEST(NewScale, SecondTapPastThePaddingReadsTheLastRow) {
  // Heights and widths 3 above their rounded value: the last positions have a
  // second tap one past the padded rows. Source bytes avoid 0 so a read of
  // unloaded memory would show.
  Rng rng(TestSeed() ^ 0x33);
  for (unsigned B : {1u, 3u, 4u}) {
    std::vector<uint8_t> src(std::size_t{4 * B} * 4);
    for (auto& v : src) v = static_cast<uint8_t>(rng.Uniform(100, 255));
    const auto out = RunScale(src, 0, 7, 7, 20, 20, B);
    EXPECT_TRUE(SameBytes(ModelScale(src, 0, 7, 7, 20, 20, B), out, 20 * B, B)) << "bpp " << B;
  }
}

std::vector<uint8_t> ModelHalve(const std::vector<uint8_t>& src, int rows) {
  std::vector<uint8_t> out;
  for (int k = 0; k < rows; ++k)
    for (int j = 0; j < 40; ++j) {
      auto s = [&](int r, int c) { return src[r * 80 + c]; };
      out.push_back(static_cast<uint8_t>(
          (s(2 * k, 2 * j) + s(2 * k, 2 * j + 1) + s(2 * k + 1, 2 * j) + s(2 * k + 1, 2 * j + 1)) >> 2));
    }
  return out;
}

TEST(NewScale, DirectHalfSizePath) {
  Rng rng(TestSeed() ^ 0x80);
  std::vector<uint8_t> src(80 * 60);
  for (auto& v : src) v = rng.Byte();
  // 80 x 60 -> 40 x DH with DH' = 28 averages 2 x 2 blocks, at most DH rows.
  for (int dh : {28, 29, 30, 31}) {
    CNewScale s;
    ASSERT_TRUE(s.Init(80, 60, 40, dh, 1));
    const int rows = dh < 30 ? dh : 30;
    GuardedBuffer dst(std::size_t{40} * rows);
    ASSERT_TRUE(s.Scale(src.data(), 80, dst.data()));
    EXPECT_TRUE(dst.CanariesIntact()) << "destination height " << dh;
    EXPECT_TRUE(SameBytes(ModelHalve(src, rows), std::vector<uint8_t>(dst.data(), dst.data() + dst.size()), 40))
        << "destination height " << dh;
    // The working copy was loaded too: ScaleI gives the two-tap result.
    std::vector<uint8_t> twoTap(40 * 28);
    ASSERT_TRUE(s.ScaleI(twoTap.data()));
    EXPECT_TRUE(SameBytes(ModelScale(src, 80, 80, 60, 40, dh, 1), twoTap));
  }
  // A stride above the row length, or another pixel size, takes the two-tap passes.
  std::vector<uint8_t> wide(96 * 60);
  for (int r = 0; r < 60; ++r)
    for (int c = 0; c < 80; ++c) wide[r * 96 + c] = src[r * 80 + c];
  EXPECT_TRUE(SameBytes(ModelScale(src, 80, 80, 60, 40, 30, 1), RunScale(wide, 96, 80, 60, 40, 30, 1)));
}

}  // namespace
}  // namespace lumoconv2::test
