// CYV12PlaneResize and CCovRGBYV12Resize: the planar resize against a per-plane
// model written from the position/fraction rules, the refusals, the work
// buffer's reuse, and the frame converter's bookkeeping and row lengths.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lumoconv2/cov_rgb_yv12_resize.h"
#include "lumoconv2/new_scale.h"
#include "lumoconv2/yv12_plane_resize.h"
#include "support/compare.h"
#include "support/guarded_buffer.h"
#include "support/impl_checker.h"
#include "support/random.h"

// Reads members that the results alone can't reveal: a work buffer that was kept and one that was
// replaced give the same pixels, and so do a repeated and a skipped scaler preparation.
struct ScaleTestAccess {
  static const uint8_t* Work(const CYV12PlaneResize& r) { return r.m_work; }
  static std::size_t Capacity(const CYV12PlaneResize& r) { return r.m_capacity; }
  static uint32_t ScalerPreparations(const CCovRGBYV12Resize& c) { return c.m_scalerPreparations; }
};

namespace lumoconv2::test {
namespace {

// Two parallel vectors with one entry per output position: i is the first source index to read, f
// the weight of its right or lower neighbour in 1024ths.
struct Axis {
  std::vector<int> i, f;
};

// step = (dn - 1) / (sn - 1), p = x / step (single), p += 0.0001 (double, back
// to single), index trunc(p), fraction trunc((p - index) * 1024) (single).
Axis ModelAxis(int dn, int sn) {
  Axis a;
  // With sn = 1 and dn above 1 the divisor is zero and step becomes infinite, so x / step is 0 and
  // every position lands on source index 0. With dn = 1 step is not used at all, which avoids 0 /
  // 0.
  const float step = static_cast<float>(dn - 1) / static_cast<float>(sn - 1);
  for (int x = 0; x < dn; ++x) {
    float p = dn == 1 ? 0.0f : static_cast<float>(x) / step;
    // The small bias lifts a quotient that rounded to just under a whole number, which would
    // otherwise truncate to the index before it. It hardly touches the fractions: from 2 to 4, x =
    // 1 gives 0.33343, so index 0 and fraction 341.
    p = static_cast<float>(static_cast<double>(p) + 0.0001);
    const int i = static_cast<int>(p);
    a.i.push_back(i);
    a.f.push_back(static_cast<int>((p - static_cast<float>(i)) * 1024.0f));
  }
  return a;
}

// The weights add up to 1024, so two equal bytes come back unchanged, and the shift drops the
// remainder: 0 and 255 at f = 341 give 86955 >> 10 = 84.
int Blend(int a, int b, int f) { return ((1024 - f) * a + f * b) >> 10; }

// Widths are resized first, into m with dw columns for each of the sh source rows, and heights
// second. Each pass truncates to whole values, so swapping the passes or keeping extra bits
// between them could change the expected bytes.
std::vector<uint8_t> ModelPlane(const uint8_t* s, int sw, int sh, int dw, int dh) {
  std::vector<int> m(static_cast<std::size_t>(dw) * sh);
  const Axis ax = ModelAxis(dw, sw);
  for (int r = 0; r < sh; ++r)
    for (int x = 0; x < dw; ++x) {
      // The last output column copies its indexed source pixel without blending. When dw is 1 that
      // column is also the first, so it takes source column 0. The min matters for a source one
      // pixel wide, where index 0 + 1 would step out of the row.
      const uint8_t* row = s + r * sw;
      if (dw == sw) m[r * dw + x] = row[x];
      else if (x == dw - 1) m[r * dw + x] = row[ax.i[x]];
      else m[r * dw + x] = Blend(row[ax.i[x]], row[std::min(ax.i[x] + 1, sw - 1)], ax.f[x]);
    }
  std::vector<uint8_t> d(static_cast<std::size_t>(dw) * dh);
  const Axis ay = ModelAxis(dh, sh);
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x) {
      // Rows follow the same three cases as columns: equal heights copy, the last row copies its
      // indexed row, and the others blend two rows of m, with the second clamped for a source of a
      // single row.
      int v;
      if (dh == sh) v = m[y * dw + x];
      else if (y == dh - 1) v = m[ay.i[y] * dw + x];
      else v = Blend(m[ay.i[y] * dw + x], m[std::min(ay.i[y] + 1, sh - 1) * dw + x], ay.f[y]);
      d[y * dw + x] = static_cast<uint8_t>(v);
    }
  return d;
}

// A frame is one full-size plane followed by two of half width and half height. For 40 x 30 they
// start at bytes 0, 1200 and 1500 and end at 1800. Each plane gets its own step from its own size,
// so the chroma positions are not simply halved luma positions.
std::vector<uint8_t> ModelFrame(const std::vector<uint8_t>& s, int sw, int sh, int dw, int dh) {
  std::vector<uint8_t> out = ModelPlane(s.data(), sw, sh, dw, dh);
  for (std::size_t off : {std::size_t(sw) * sh, std::size_t(sw) * sh * 5 / 4}) {
    const auto c = ModelPlane(s.data() + off, sw / 2, sh / 2, dw / 2, dh / 2);
    out.insert(out.end(), c.begin(), c.end());
  }
  return out;
}

std::size_t FrameBytes(int w, int h) { return static_cast<std::size_t>(w) * h * 3 / 2; }

TEST(PlaneResize, UnchangedSizeCopiesEveryPlane) {
  Rng rng(TestSeed());
  const std::vector<uint8_t> src = RandomBytes(rng, FrameBytes(36, 20));
  CYV12PlaneResize r;
  GuardedBuffer dst(src.size());
  ASSERT_EQ(r.ResizeFrame(src.data(), 36, 20, dst.data(), 36, 20), 1);
  EXPECT_TRUE(SameBytes(src.data(), dst.data(), src.size()));
  EXPECT_TRUE(dst.CanariesIntact());
}

TEST(PlaneResize, DoublingTwoByTwoGivesThirds) {
  // Positions 0, 1/3, 2/3, 1: fractions 0, 341, 682, last column copied.
  const uint8_t plane[4] = {0, 255, 0, 255};
  uint8_t work[16], out[16];
  ASSERT_EQ(CYV12PlaneResize::ResizePlane(plane, 2, 2, out, 4, 4, work), 1);
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(out[y * 4 + 0], 0);
    // Both source rows are equal, so the vertical pass changes nothing and the values come from
    // the columns: 255 * 341 >> 10 = 84 and 255 * 682 >> 10 = 169.
    EXPECT_EQ(out[y * 4 + 1], 84);
    EXPECT_EQ(out[y * 4 + 2], 169);
    EXPECT_EQ(out[y * 4 + 3], 255);
  }
  // In a 2 x 2 frame the chroma planes are 1 x 1 and become 2 x 2 copies.
  const uint8_t frame[6] = {0, 255, 0, 255, 77, 201};
  std::vector<uint8_t> dst(FrameBytes(4, 4));
  CYV12PlaneResize r;
  ASSERT_EQ(r.ResizeFrame(frame, 2, 2, dst.data(), 4, 4), 1);
  // The luma part reuses the ResizePlane output checked above, which ties the frame call to the
  // single-plane call.
  std::vector<uint8_t> expected(out, out + 16);
  expected.insert(expected.end(), 4, 77);
  expected.insert(expected.end(), 4, 201);
  EXPECT_TRUE(SameBytes(expected, dst, 4));
}

TEST(PlaneResize, MatchesModelOnRandomFrames) {
  Rng rng(TestSeed() ^ 0x53);
  for (int trial = 0; trial < 40; ++trial) {
    // Even sizes from 2 (one-pixel chroma planes, single chroma rows) upward.
    const int sw = 2 * rng.Uniform(1, 60), sh = 2 * rng.Uniform(1, 30);
    const int dw = 2 * rng.Uniform(1, 60), dh = 2 * rng.Uniform(1, 30);
    const std::vector<uint8_t> src = RandomBytes(rng, FrameBytes(sw, sh));
    GuardedBuffer dst(FrameBytes(dw, dh));
    CYV12PlaneResize r;
    // A new object per trial keeps a work buffer left by an earlier size from influencing the
    // result; reuse has its own test below.
    ASSERT_EQ(r.ResizeFrame(src.data(), sw, sh, dst.data(), dw, dh), 1);
    EXPECT_TRUE(dst.CanariesIntact());
    EXPECT_TRUE(SameBytes(ModelFrame(src, sw, sh, dw, dh), std::vector<uint8_t>(dst.data(), dst.data() + dst.size()),
                          dw))
        << sw << "x" << sh << " -> " << dw << "x" << dh;
  }
}

TEST(PlaneResize, RefusalsLeaveTheDestinationUntouched) {
  struct Case {
    int sw, sh, dw, dh;
    int ok;
  };
  const Case cases[] = {
      {64, 48, 2000, 1500, 1}, {64, 48, 2002, 1500, 0}, {64, 48, 2000, 1502, 0},  // destination limits
      {641, 48, 320, 240, 0},  {64, 47, 32, 24, 0},     {64, 48, 33, 24, 0},   {64, 48, 32, 25, 0},  // odd
      {0, 48, 32, 24, 0},      {64, -2, 32, 24, 0},     {64, 48, 0, 24, 0},    {64, 48, 32, -24, 0},  // non-positive
  };
  for (const Case& c : cases) {
    // Non-positive sizes are replaced just for allocating the buffers. The call itself still gets
    // the original values from the table.
    const int sw = c.sw > 0 ? c.sw : 2, sh = c.sh > 0 ? c.sh : 2;
    std::vector<uint8_t> src(FrameBytes(sw, sh), 9);
    const std::size_t dstBytes = c.dw > 0 && c.dh > 0 ? FrameBytes(c.dw, c.dh) : 64;
    std::vector<uint8_t> dst(dstBytes, 0x5A);
    CYV12PlaneResize r;
    EXPECT_EQ(r.ResizeFrame(src.data(), c.sw, c.sh, dst.data(), c.dw, c.dh), c.ok)
        << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
    if (!c.ok) {
      EXPECT_EQ(dst, std::vector<uint8_t>(dstBytes, 0x5A));
    }
  }
  CYV12PlaneResize r;
  std::vector<uint8_t> buf(FrameBytes(8, 8));
  EXPECT_EQ(r.ResizeFrame(nullptr, 8, 8, buf.data(), 8, 8), 0);
  EXPECT_EQ(r.ResizeFrame(buf.data(), 8, 8, nullptr, 8, 8), 0);
  // A missing work buffer is refused by the static call, which has no object to take one from.
  EXPECT_EQ(CYV12PlaneResize::ResizePlane(buf.data(), 8, 8, buf.data(), 4, 4, nullptr), 0);
}

TEST(PlaneResize, WorkBufferIsReusedAndGrown) {
  CYV12PlaneResize r;
  std::vector<uint8_t> src(FrameBytes(64, 48), 1), dst(FrameBytes(128, 96));
  ASSERT_EQ(r.ResizeFrame(src.data(), 64, 48, dst.data(), 32, 24), 1);
  const uint8_t* first = ScaleTestAccess::Work(r);
  // The expected capacity follows the larger of the two frames: 64 x 48 needs 4608 bytes here
  // although the output is 32 x 24, and the last call needs 18432 for its 128 x 96 output.
  EXPECT_EQ(ScaleTestAccess::Capacity(r), std::size_t{64} * 48 * 3 / 2);
  ASSERT_EQ(r.ResizeFrame(src.data(), 32, 24, dst.data(), 16, 12), 1);  // smaller: kept
  EXPECT_EQ(ScaleTestAccess::Work(r), first);
  EXPECT_EQ(ScaleTestAccess::Capacity(r), std::size_t{64} * 48 * 3 / 2);
  ASSERT_EQ(r.ResizeFrame(src.data(), 64, 48, dst.data(), 128, 96), 1);  // larger: replaced
  // The address is not compared after growing, since an allocator may hand out the same one again.
  // The capacity shows the change.
  EXPECT_EQ(ScaleTestAccess::Capacity(r), std::size_t{128} * 96 * 3 / 2);
}

TEST(PlaneResizeImpl, PlaneKernelsAgree) {
  CheckOptions options;
  options.trials = 40;
  options.minWidth = 1;
  options.maxWidth = 300;
  options.minHeight = 1;
  options.maxHeight = 24;
  // Single planes may have odd sizes and sides of 1, unlike whole frames. The work buffer holds
  // exactly dw bytes per source row, and the return code travels as one extra last byte so that it
  // is compared along with the pixels.
  ExpectImplementationsAgree("plane_resize", options, [](Rng& rng, int width, int height, uint32_t) {
    const int dw = rng.Uniform(1, 320), dh = rng.Uniform(1, 30);
    const std::vector<uint8_t> src = RandomBytes(rng, static_cast<std::size_t>(width) * height);
    std::vector<uint8_t> work(static_cast<std::size_t>(dw) * height), out(static_cast<std::size_t>(dw) * dh + 1);
    out.back() = static_cast<uint8_t>(
        CYV12PlaneResize::ResizePlane(src.data(), width, height, out.data(), dw, dh, work.data()));
    return out;
  });
}

// ---- CCovRGBYV12Resize ----

_VIFHead Head(uint32_t format, int w, int h) { return _VIFHead{format, w, h}; }

TEST(CovResize, PlanarFormatsAgreeAndIgnoreTheDestinationFormat) {
  Rng rng(TestSeed() ^ 0x915);
  const std::vector<uint8_t> src = RandomBytes(rng, FrameBytes(40, 30));
  std::vector<uint8_t> expected = ModelFrame(src, 40, 30, 24, 18);
  for (uint32_t format : {9u, 15u}) {
    for (uint32_t dstFormat : {format, 0u}) {
      CCovRGBYV12Resize c;
      const _VIFHead s = Head(format, 40, 30), d = Head(dstFormat, 24, 18);
      ASSERT_EQ(c.Init(&s, &d, 7), 1);
      std::vector<uint8_t> out(expected.size());
      ASSERT_EQ(c.Convert(src.data(), out.data()), 1);
      EXPECT_TRUE(SameBytes(expected, out)) << "format " << format << ", destination record " << dstFormat;
    }
  }
  // Planar refusals come back as 0.
  CCovRGBYV12Resize c;
  // An odd width passes Init and is turned down by Convert, so callers must check both results.
  // The source holds 40 x 30, too little for 41 x 30, so the refusal has to come before any pixel
  // is read.
  const _VIFHead s = Head(9, 41, 30), d = Head(9, 24, 18);
  ASSERT_EQ(c.Init(&s, &d, 0), 1);
  std::vector<uint8_t> out(FrameBytes(24, 18));
  EXPECT_EQ(c.Convert(src.data(), out.data()), 0);
}

TEST(CovResize, PackedRowLengths) {
  // 5 pixels wide: RGB24 rows are 16 bytes (15 rounded up), RGB32 rows 20.
  Rng rng(TestSeed() ^ 0x24);
  // The scaler works on 4 of the 5 columns, 12 or 16 bytes, and ignores a stride below that. The
  // wrong strides of 15 and 16 are not below it, so they really select different rows.
  struct Case {
    uint32_t format;
    unsigned bpp, stride, wrongStride;
  };
  for (const Case k : {Case{0, 3, 16, 15}, Case{1, 4, 20, 16}}) {
    const std::vector<uint8_t> src = RandomBytes(rng, std::size_t{k.stride} * 8);
    CCovRGBYV12Resize c;
    const _VIFHead s = Head(k.format, 5, 8), d = Head(k.format, 12, 8);
    ASSERT_EQ(c.Init(&s, &d, 0), 1);
    std::vector<uint8_t> out(12 * 8 * k.bpp), ref(out.size()), wrong(out.size());
    ASSERT_EQ(c.Convert(src.data(), out.data()), 1);
    CNewScale n;
    ASSERT_TRUE(n.Init(5, 8, 12, 8, k.bpp));
    ASSERT_TRUE(n.Scale(src.data(), k.stride, ref.data()));
    ASSERT_TRUE(n.Scale(src.data(), k.wrongStride, wrong.data()));
    EXPECT_TRUE(SameBytes(ref, out)) << "format " << k.format;
    // Shows that the random source can tell the two row lengths apart; without this the equality
    // above would prove little.
    EXPECT_NE(wrong, out) << "format " << k.format << " reads rows of " << k.wrongStride << " bytes";
  }
}

TEST(CovResize, ScalerPreparedOnlyWhenSomethingChanges) {
  CCovRGBYV12Resize c;
  const _VIFHead s = Head(1, 640, 480), d = Head(1, 640, 480), rotated = Head(1, 480, 640);
  ASSERT_EQ(c.Init(&s, &d, 0), 1);
  ASSERT_EQ(c.Init(&s, &d, 0), 1);
  EXPECT_EQ(ScaleTestAccess::ScalerPreparations(c), 1u);
  // Both shapes have 307200 pixels, so a check that compared just the pixel count or buffer size
  // would wrongly keep the old preparation.
  ASSERT_EQ(c.Init(&s, &rotated, 0), 1);  // same pixel count, other shape
  EXPECT_EQ(ScaleTestAccess::ScalerPreparations(c), 2u);
  const _VIFHead rgb24 = Head(0, 640, 480);
  // The destination record still says format 1, so the source format alone must trigger the new
  // preparation.
  ASSERT_EQ(c.Init(&rgb24, &rotated, 0), 1);  // format change
  EXPECT_EQ(ScaleTestAccess::ScalerPreparations(c), 3u);
}

TEST(CovResize, RefusedFormatBlocksConvertUntilAGoodInit) {
  Rng rng(TestSeed() ^ 0x2);
  const std::vector<uint8_t> src = RandomBytes(rng, 16 * 16 * 4);
  std::vector<uint8_t> out(8 * 8 * 4, 0x77);
  CCovRGBYV12Resize c;
  EXPECT_EQ(c.Convert(src.data(), out.data()), 0);  // never prepared
  const _VIFHead good = Head(1, 16, 16), bad = Head(2, 16, 16), d = Head(1, 8, 8);
  ASSERT_EQ(c.Init(&good, &d, 0), 1);
  EXPECT_EQ(c.Init(&bad, &d, 0), 0);
  // The scaler was prepared by the good call before, yet the refused Init must stop Convert from
  // running with that older geometry.
  EXPECT_EQ(c.Convert(src.data(), out.data()), 0);
  EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0x77));
  // The refused call was remembered, so the same good geometry prepares again.
  ASSERT_EQ(c.Init(&good, &d, 0), 1);
  // The first good Init counts 1, the refused one adds nothing, and the second good one makes 2.
  EXPECT_EQ(ScaleTestAccess::ScalerPreparations(c), 2u);
  EXPECT_EQ(c.Convert(src.data(), out.data()), 1);
  EXPECT_EQ(c.Convert(nullptr, out.data()), 0);
  EXPECT_EQ(c.Init(nullptr, &d, 0), 0);
}

TEST(CovResize, SizesWithNothingToResizeAreRefused) {
  Rng rng(TestSeed() ^ 0x3);
  const std::vector<uint8_t> src = RandomBytes(rng, 16 * 16 * 4);
  // At 4 bytes per pixel, 1 << 30 columns make 2^32 bytes, one more than a 32-bit length can hold;
  // 0x7FFFFFFF columns of 3 bytes make 6442450941.
  struct Case {
    uint32_t format;
    int sw, sh, dw, dh;
  };
  // Non-positive sizes, packed sizes that round to no pixel (the scaler would
  // otherwise build tables for a 2^30-wide row), packed rows longer than 4 GB.
  for (const Case k : {Case{1, -16, 16, 8, 8}, {0, 16, 16, 0, 8}, {9, 16, -2, 8, 8}, {15, 16, 16, 8, 0},
                       {1, 16, 16, 1 << 30, 1}, {0, 16, 16, 3, 8}, {1, 2, 16, 8, 8}, {1, 1 << 30, 4, 8, 8},
                       {0, 0x7FFFFFFF, 4, 8, 8}}) {
    CCovRGBYV12Resize c;
    const _VIFHead s = Head(k.format, k.sw, k.sh), d = Head(k.format, k.dw, k.dh);
    std::vector<uint8_t> out(8 * 8 * 4, 0x77);
    // Repeating the call guards the shortcut for unchanged geometry: it must repeat the refusal
    // instead of reporting success because nothing changed.
    for (int again = 0; again < 2; ++again) {  // the second call keeps the refused geometry
      EXPECT_EQ(c.Init(&s, &d, 0), 0) << "format " << k.format << " " << k.sw << "x" << k.sh << " -> " << k.dw
                                      << "x" << k.dh;
      EXPECT_EQ(c.Convert(src.data(), out.data()), 0);
    }
    EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0x77));
  }
}

}  // namespace
}  // namespace lumoconv2::test
