// Packed 4:2:2 <-> YV12: byte placement, chroma averaging, round trips,
// processed width, flip, argument limits, and agreement of every implementation.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "convert/yuv_frames.h"
#include "lumoconv2/convert.h"
#include "support/compare.h"
#include "support/impl_checker.h"

namespace lumoconv2::test {
namespace {

using ToPlanarFn = void (*)(const uint8_t*, int32_t, uint8_t*, uint8_t*, uint8_t*, int32_t,
                            int32_t, int32_t, int32_t, int32_t);
using ToPackedFn = void (*)(uint8_t*, int32_t, const uint8_t*, const uint8_t*, const uint8_t*,
                            int32_t, int32_t, int32_t, int32_t, int32_t);

// One packed layout with its two converters. The tests loop over kFormats and place bytes through
// these offsets, so a further layout needs only another table row. y0 and y1 are the left and
// right luma of a pair, which share u and v.
struct Format {
  const char* name;
  ToPlanarFn toPlanar;
  ToPackedFn toPacked;
  int y0, u, y1, v;  // byte offsets within a pixel pair
};

const Format kFormats[] = {
    {"YUY2", YUY2ToYV12, YV12ToYUY2, 0, 1, 2, 3},
    {"UYVY", UYVYToYV12, YV12ToUYVY, 1, 0, 3, 2},
};

// The converter takes a single chroma stride, so the stride of p.u has to hold for p.v as well.
void ToPlanar(const Format& f, StridedImage& packed, Yv12Planes& p, int width, int height, bool flip) {
  f.toPlanar(packed.base(), packed.stride(), p.y.base(), p.u.base(), p.v.base(), p.y.stride(),
             p.u.stride(), width, height, flip ? 1 : 0);
}
void ToPacked(const Format& f, StridedImage& packed, Yv12Planes& p, int width, int height, bool flip) {
  f.toPacked(packed.base(), packed.stride(), p.y.base(), p.u.base(), p.v.base(), p.y.stride(),
             p.u.stride(), width, height, flip ? 1 : 0);
}

// Independent models. The packed rows are given in YV12 row order (flip already undone).
void PackedModel(const Format& f, Yv12Planes& p, int count, int height, std::vector<uint8_t>& out) {
  out.assign(std::size_t(count) * 2 * height, 0);
  for (int r = 0; r < height; ++r)
    for (int j = 0; j < count / 2; ++j) {
      // A pair takes 4 bytes and a row count * 2: with count 16, pair 2 of row 3 starts at 96 + 8
      // = 104.
      uint8_t* q = out.data() + std::size_t(r) * count * 2 + 4 * j;
      q[f.y0] = p.y.row(r)[2 * j];
      q[f.y1] = p.y.row(r)[2 * j + 1];
      // Both rows of a pair receive the same chroma row: rows 2 and 3 read chroma row 1.
      q[f.u] = p.u.row(r / 2)[j];
      q[f.v] = p.v.row(r / 2)[j];
    }
}

struct PlanarRows {
  std::vector<uint8_t> y, u, v;
};
// Expected planes as tightly packed rows, so they compare directly with the rows of the converted
// planes.
PlanarRows PlanarModel(const Format& f, StridedImage& packed, int count, int height, bool flip) {
  PlanarRows out;
  // Undoes the flip: with height 4, YV12 row 0 is read from packed row 3. Row pairs are formed
  // after this step, which matters for an odd height, where the unpaired row is then the first one
  // in the packed image.
  auto row = [&](int r) { return packed.row(flip ? height - 1 - r : r); };
  for (int r = 0; r < height; ++r)
    for (int x = 0; x < count; ++x) out.y.push_back(row(r)[4 * (x / 2) + (x & 1 ? f.y1 : f.y0)]);
  for (int r = 0; r < height; r += 2) {
    // For height 5 the last pair is row 4 with itself, and (2u + 1) / 2 gives u back unchanged.
    const int lower = r + 1 < height ? r + 1 : r;
    for (int j = 0; j < count / 2; ++j) {
      out.u.push_back(uint8_t((row(r)[4 * j + f.u] + row(lower)[4 * j + f.u] + 1) / 2));
      out.v.push_back(uint8_t((row(r)[4 * j + f.v] + row(lower)[4 * j + f.v] + 1) / 2));
    }
  }
  return out;
}

TEST(Packed422, ChromaOfARowPairIsAveragedHalfUp) {
  struct Pair {
    int upper, lower, expected;
  };
  // Covers odd sums, an even sum and the extremes: 0 and 255 give 256 / 2 = 128, where truncation
  // would give 127. The last pair is the first one reversed, since order must not matter.
  const Pair pairs[] = {{10, 11, 11}, {10, 10, 10}, {0, 255, 128}, {255, 254, 255}, {11, 10, 11}};
  for (const Format& f : kFormats)
    for (const Pair& c : pairs) {
      const int count = 16;
      StridedImage packed(count * 2, 2, count * 2);
      for (int r = 0; r < 2; ++r)
        for (int j = 0; j < count / 2; ++j) {
          uint8_t* q = packed.row(r) + 4 * j;
          // Luma is constant because only chroma is checked here.
          q[f.y0] = q[f.y1] = 77;
          q[f.u] = uint8_t(r == 0 ? c.upper : c.lower);
          q[f.v] = uint8_t(r == 0 ? c.lower : c.upper);  // V averages the other way round
        }
      Yv12Planes p(count, 2, count, count / 2);
      ToPlanar(f, packed, p, count, 2, false);
      for (int j = 0; j < count / 2; ++j) {
        EXPECT_EQ(p.u.row(0)[j], c.expected) << f.name << " " << c.upper << "+" << c.lower;
        EXPECT_EQ(p.v.row(0)[j], c.expected) << f.name << " " << c.lower << "+" << c.upper;
      }
    }
}

TEST(Packed422, RoundTripRestoresThePlanesExactly) {
  // Full-range bytes (0 and 255 included): luma is copied, never clamped.
  Rng rng(TestSeed());
  for (const Format& f : kFormats)
    for (int trial = 0; trial < 20; ++trial) {
      // Whole blocks of 16 pixels are converted, so the planes are allocated and compared over
      // count, not width: width 17 needs 32 luma and 16 chroma bytes per row.
      const int width = rng.Uniform(1, 70), height = 2 * rng.Uniform(1, 5), count = RoundUp16(width);
      const bool flip = rng.Coin();
      Yv12Planes start(rng, count, height), back(rng, count, height);
      start.Fill(rng);
      StridedImage packed(count * 2, height, RandomStride(rng, count * 2));
      ToPacked(f, packed, start, width, height, flip);
      // Chroma survives because ToPacked writes each chroma row into two packed rows, and
      // averaging two equal values returns that value. The same flip both ways cancels out.
      ToPlanar(f, packed, back, width, height, flip);
      EXPECT_TRUE(SameBytes(start.y.Rows(), back.y.Rows(), count)) << f.name << " Y";
      EXPECT_TRUE(SameBytes(start.u.Rows(), back.u.Rows(), count / 2)) << f.name << " U";
      EXPECT_TRUE(SameBytes(start.v.Rows(), back.v.Rows(), count / 2)) << f.name << " V";
    }
}

TEST(Packed422, Width10Converts16Pixels) {
  for (const Format& f : kFormats) {
    // The images are 24 pixels wide, leaving 8 pixels beyond the expected 16 to show a write that
    // goes too far.
    const int width = 10, height = 2, wide = 24;
    StridedImage packed(wide * 2, height, wide * 2);
    Yv12Planes p(wide, height, wide, wide / 2);
    // 0xA5 marks untouched bytes. The sources hold 0x11 and 0x22, so converted output cannot be
    // mistaken for the marker.
    for (StridedImage* img : {&packed, &p.y, &p.u, &p.v}) img->FillValue(0xA5);
    Yv12Planes src(wide, height, wide, wide / 2);
    for (StridedImage* img : {&src.y, &src.u, &src.v}) img->FillValue(0x11);
    ToPacked(f, packed, src, width, height, false);
    StridedImage in(wide * 2, height, wide * 2);
    in.FillValue(0x22);
    ToPlanar(f, in, p, width, height, false);
    // Returns the number of leading bytes written in a row and checks that the marker is intact
    // from there to the row's end.
    auto extent = [](StridedImage& img, int r) {
      int n = 0;
      while (n < img.rowBytes() && img.row(r)[n] != 0xA5) ++n;
      for (int x = n; x < img.rowBytes(); ++x) EXPECT_EQ(img.row(r)[x], 0xA5);
      return n;
    };
    for (int r = 0; r < height; ++r) {
      // 16 pixels take 32 packed bytes, 16 luma bytes and 8 bytes in each chroma plane.
      EXPECT_EQ(extent(packed, r), 32) << f.name;
      EXPECT_EQ(extent(p.y, r), 16) << f.name;
    }
    // Two luma rows share one chroma row, so only row 0 is examined.
    EXPECT_EQ(extent(p.u, 0), 8) << f.name;
    EXPECT_EQ(extent(p.v, 0), 8) << f.name;
  }
}

TEST(Packed422, FlipConcernsThePackedImage) {
  for (const Format& f : kFormats) {
    const int count = 16, height = 4;
    Yv12Planes p(count, height, count, count / 2);
    // Each luma row gets its own value, 10 to 13, so that its place after conversion can be
    // recognised.
    for (int r = 0; r < height; ++r) std::memset(p.y.row(r), 10 + r, count);
    p.u.FillValue(128);
    p.v.FillValue(128);
    StridedImage packed(count * 2, height, count * 2);
    ToPacked(f, packed, p, count, height, true);
    for (int r = 0; r < height; ++r)
      EXPECT_EQ(packed.row(height - 1 - r)[f.y0], 10 + r) << f.name << " Y row " << r;
    Yv12Planes back(count, height, count, count / 2);
    ToPlanar(f, packed, back, count, height, true);
    for (int r = 0; r < height; ++r) EXPECT_EQ(back.y.row(r)[0], 10 + r) << f.name;
  }
}

TEST(Packed422, RefusedArgumentsWriteNothing) {
  for (const Format& f : kFormats) {
    const int count = 16;
    StridedImage packed(count * 2, 4, count * 2);
    Yv12Planes p(count, 4, count, count / 2);
    for (StridedImage* img : {&packed, &p.y, &p.u, &p.v}) img->FillValue(0xA5);
    const auto before = packed.AllBytes(), beforeY = p.y.AllBytes(), beforeU = p.u.AllBytes();
    uint8_t* pk = packed.base();
    uint8_t *y = p.y.base(), *u = p.u.base(), *v = p.v.base();
    const int s = packed.stride();
    for (const int w : {8, 0, -3})
      for (const int h : {4, 1, 0, -2}) {
        // 8x4 is the valid combination here. The other eleven must be refused, including 8x1: a
        // single row is too few.
        if (w == 8 && h == 4) continue;
        f.toPacked(pk, s, y, u, v, count, count / 2, w, h, 0);
        f.toPlanar(pk, s, y, u, v, count, count / 2, w, h, 0);
      }
    // Sizes are valid from here on, so the null pointer alone is the reason to refuse.
    f.toPacked(nullptr, s, y, u, v, count, count / 2, 8, 4, 0);
    f.toPacked(pk, s, y, nullptr, v, count, count / 2, 8, 4, 0);
    f.toPlanar(pk, s, nullptr, u, v, count, count / 2, 8, 4, 0);
    f.toPlanar(pk, s, y, u, nullptr, count, count / 2, 8, 4, 0);
    f.toPlanar(nullptr, s, y, u, v, count, count / 2, 8, 4, 0);
    EXPECT_TRUE(SameBytes(before, packed.AllBytes())) << f.name;
    EXPECT_TRUE(SameBytes(beforeY, p.y.AllBytes())) << f.name;
    EXPECT_TRUE(SameBytes(beforeU, p.u.AllBytes())) << f.name;
  }
}

// Random frames against the models: sizes, strides of both signs, flip, odd heights
// (the last row then pairs with itself).
TEST(Packed422, RandomFramesMatchTheModels) {
  // The offset gives this test a different random sequence from the round trip test.
  Rng rng(TestSeed() + 1);
  for (const Format& f : kFormats)
    for (int trial = 0; trial < 30; ++trial) {
      // Heights start at 2 because a single row is refused, and include odd values to reach the
      // row that pairs with itself.
      const int width = rng.Uniform(1, 70), height = rng.Uniform(2, 9), count = RoundUp16(width);
      const bool flip = rng.Coin();
      Yv12Planes p(rng, count, height);
      p.Fill(rng);
      StridedImage packed(count * 2, height, RandomStride(rng, count * 2));
      ToPacked(f, packed, p, width, height, flip);
      std::vector<uint8_t> want;
      PackedModel(f, p, count, height, want);
      std::vector<uint8_t> got;
      for (int r = 0; r < height; ++r) {
        // The model is in YV12 row order, so the flip is undone while collecting the converted
        // rows.
        const uint8_t* row = packed.row(flip ? height - 1 - r : r);
        got.insert(got.end(), row, row + count * 2);
      }
      ASSERT_TRUE(SameBytes(want, got, count * 2, 4)) << f.name << " to packed " << width << "x" << height;
      ASSERT_TRUE(packed.CanariesIntact());

      // New random bytes are needed: after ToPacked both rows of a pair carry equal chroma, so
      // averaging them would prove nothing.
      packed.Fill(rng);
      Yv12Planes out(rng, count, height);
      ToPlanar(f, packed, out, width, height, flip);
      const PlanarRows model = PlanarModel(f, packed, count, height, flip);
      ASSERT_TRUE(SameBytes(model.y, out.y.Rows(), count)) << f.name << " Y " << width << "x" << height;
      ASSERT_TRUE(SameBytes(model.u, out.u.Rows(), count / 2)) << f.name << " U";
      ASSERT_TRUE(SameBytes(model.v, out.v.Rows(), count / 2)) << f.name << " V";
      ASSERT_TRUE(out.y.CanariesIntact() && out.u.CanariesIntact() && out.v.CanariesIntact());
    }
}

TEST(Packed422, ImplementationsAgree) {
  CheckOptions options;
  options.trials = 30;
  options.maxWidth = 100;
  // Below two rows the converters write nothing, and comparing implementations would be pointless.
  options.minHeight = 2;
  for (const Format& f : kFormats) {
    ExpectImplementationsAgree(std::string(f.name) + "ToYV12", options,
                               [&](Rng& rng, int width, int height, uint32_t) {
                                 // Size, strides, content and flip derive from the arguments and
                                 // the given rng, so equal generator states produce equal calls.
                                 // Keep the order of the draws when editing.
                                 const int count = RoundUp16(width);
                                 StridedImage packed(count * 2, height, RandomStride(rng, count * 2));
                                 packed.Fill(rng);
                                 Yv12Planes p(rng, count, height);
                                 ToPlanar(f, packed, p, width, height, rng.Coin());
                                 // The three planes are joined into one result, so a difference in
                                 // luma or either chroma plane is noticed.
                                 std::vector<uint8_t> out = p.y.AllBytes();
                                 for (auto* img : {&p.u, &p.v}) {
                                   const auto b = img->AllBytes();
                                   out.insert(out.end(), b.begin(), b.end());
                                 }
                                 return out;
                               });
    ExpectImplementationsAgree(std::string("YV12To") + f.name, options,
                               [&](Rng& rng, int width, int height, uint32_t) {
                                 const int count = RoundUp16(width);
                                 Yv12Planes p(rng, count, height);
                                 p.Fill(rng);
                                 StridedImage packed(count * 2, height, RandomStride(rng, count * 2));
                                 ToPacked(f, packed, p, width, height, rng.Coin());
                                 return packed.AllBytes();
                               });
  }
}

}  // namespace
}  // namespace lumoconv2::test
