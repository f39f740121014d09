// LC2ConvertFrame: accuracy against the double-precision model, exact sample
// moves and resampling, the RGB byte orders, bad arguments, guard pages around
// tight planes, and agreement of every implementation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "convert/frame_model.h"
#include "lumoconv2/frame_convert.h"
#include "support/compare.h"
#include "support/impl_checker.h"
#include "support/page_guard.h"

namespace lumoconv2::test {
namespace {

// The last letter gives the range, L for limited and F for full. These are named objects because
// LC2ConvertFrame takes colours by pointer, and null is also accepted.
constexpr LC2Colour k601L{LC2_MATRIX_BT601, LC2_RANGE_LIMITED}, k709L{LC2_MATRIX_BT709, LC2_RANGE_LIMITED},
    k2020L{LC2_MATRIX_BT2020, LC2_RANGE_LIMITED}, k601F{LC2_MATRIX_BT601, LC2_RANGE_FULL},
    k709F{LC2_MATRIX_BT709, LC2_RANGE_FULL}, k2020F{LC2_MATRIX_BT2020, LC2_RANGE_FULL};

// The guard page test runs every ordered pair from this list, and the RGB order test picks its
// formats from it. A format that is not listed here is missed by both.
constexpr LC2PixelFormat kAllFormats[] = {
    LC2_FMT_I420, LC2_FMT_YV12,  LC2_FMT_NV12,  LC2_FMT_NV21, LC2_FMT_I422, LC2_FMT_I444,
    LC2_FMT_YUY2, LC2_FMT_UYVY,  LC2_FMT_GRAY8, LC2_FMT_BGR24, LC2_FMT_RGB24, LC2_FMT_BGRA,
    LC2_FMT_RGBA, LC2_FMT_ARGB, LC2_FMT_ABGR, LC2_FMT_RGB565LE, LC2_FMT_RGB555LE};

// The destination can be const because only the frame description is passed on; the pixels are
// written through the plane pointers it holds.
int Convert(const Image& src, const LC2Colour* sc, const Image& dst, const LC2Colour* dc) {
  return LC2ConvertFrame(&src.frame(), sc, &dst.frame(), dc);
}

// ---------------------------------------------------------------------------
// Accuracy: every sample within one step of the exact value (clamped to the
// sample range), and the mean signed error of each channel within 0.05 over
// the samples whose exact value is inside the range.

struct ErrorStats {
  // The largest error is shared by all channels, while the signed sums and counts are kept per
  // channel, so that a bias in one channel is not hidden by an opposite bias in another.
  double maxAbs = 0, sum[3] = {0, 0, 0};
  int count[3] = {0, 0, 0};
  // The largest error is taken against the clamped value, since a sample cannot leave 0 to 255.
  // For an exact value of 260 and an output of 255 the error is 0, not 5.
  void Add(int channel, int actual, double exact) {
    const double clamped = std::min(255.0, std::max(0.0, exact));
    maxAbs = std::max(maxAbs, std::fabs(actual - clamped));
    // Values beyond the ends are left out of the mean: the clamp pulls them to one side, so the -5
    // of the case above would look like a rounding bias.
    if (exact > 0.5 && exact < 254.5) {
      sum[channel] += actual - exact;
      ++count[channel];
    }
  }
  // A channel without samples has mean 0 and so passes the bias check. This happens to both chroma
  // channels when the destination is GRAY8.
  double Mean(int c) const { return count[c] ? sum[c] / count[c] : 0.0; }
};

// Compares the output with the unrounded model. RGB and luma are compared pixel by pixel, but a
// chroma sample is compared with the mean of the exact chroma over the pixels it covers.
ErrorStats Measure(const Image& src, const LC2Colour* sc, const Image& dst, const LC2Colour* dc) {
  // One entry per pixel in row order, index y * w + x, already expressed in the destination's
  // colour. Its three values are in the same channel order as those of PixelAt.
  const std::vector<std::array<double, 3>> exact = ExactPixels(src, sc, dst.format(), dc);
  const int w = src.width(), h = src.height();
  ErrorStats e;
  if (IsRgbFormat(dst.format())) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::array<int, 4> p = PixelAt(dst, x, y);
        for (int c = 0; c < 3; ++c) e.Add(c, p[c], exact[y * w + x][c]);
      }
    return e;
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) e.Add(0, PixelAt(dst, x, y)[0], exact[y * w + x][0]);
  if (dst.format() == LC2_FMT_GRAY8) return e;
  const int sx = ChromaShiftX(dst.format()), sy = ChromaShiftY(dst.format());
  // The shift binds tighter than the comparison, so the loops run while the first pixel of the
  // block is inside the frame. This rounds the chroma size up: with h = 67 and sy = 1 the last cy
  // is 33, as 66 < 67, which makes 34 rows.
  for (int cy = 0; cy << sy < h; ++cy)
    for (int cx = 0; cx << sx < w; ++cx) {
      double mean[2] = {0, 0};
      int n = 0;
      // The block is cut off at the frame edge and n counts only real pixels. At width 95 with sx
      // = 1 the last column, cx = 47, covers x = 94 alone, so its mean is not diluted by pixels
      // that do not exist.
      for (int y = cy << sy; y < std::min(h, (cy + 1) << sy); ++y)
        for (int x = cx << sx; x < std::min(w, (cx + 1) << sx); ++x, ++n)
          for (int c = 0; c < 2; ++c) mean[c] += exact[y * w + x][c + 1];
      // The block's first pixel is used to read the chroma sample, because it is inside the frame
      // even when the rest of the block is not.
      const std::array<int, 4> p = PixelAt(dst, cx << sx, cy << sy);
      for (int c = 0; c < 2; ++c) e.Add(c + 1, p[c + 1], mean[c] / n);
    }
  return e;
}

struct AccuracyCase {
  LC2PixelFormat src, dst;
  const LC2Colour *sc, *dc;
};

// The colour pointer is null on the RGB side, which has no matrix or range of its own. The GRAY8
// to BGRA row passes null on both sides.
const AccuracyCase kAccuracy[] = {
    // YUV -> RGB, every matrix and range, every chroma layout.
    {LC2_FMT_I420, LC2_FMT_BGRA, &k601L, nullptr},
    {LC2_FMT_I420, LC2_FMT_BGRA, &k709L, nullptr},
    {LC2_FMT_I420, LC2_FMT_RGBA, &k2020L, nullptr},
    {LC2_FMT_I420, LC2_FMT_ARGB, &k601F, nullptr},
    {LC2_FMT_YV12, LC2_FMT_ABGR, &k709F, nullptr},
    {LC2_FMT_NV12, LC2_FMT_BGRA, &k709L, nullptr},
    {LC2_FMT_NV21, LC2_FMT_RGBA, &k2020F, nullptr},
    {LC2_FMT_I422, LC2_FMT_BGR24, &k709L, nullptr},
    {LC2_FMT_I444, LC2_FMT_RGB24, &k601F, nullptr},
    {LC2_FMT_YUY2, LC2_FMT_BGRA, &k709L, nullptr},
    {LC2_FMT_UYVY, LC2_FMT_ARGB, &k601L, nullptr},
    {LC2_FMT_GRAY8, LC2_FMT_BGRA, nullptr, nullptr},
    // RGB -> YUV.
    {LC2_FMT_BGRA, LC2_FMT_I420, nullptr, &k601L},
    {LC2_FMT_BGRA, LC2_FMT_I420, nullptr, &k709L},
    {LC2_FMT_RGBA, LC2_FMT_YV12, nullptr, &k2020L},
    {LC2_FMT_ARGB, LC2_FMT_NV12, nullptr, &k709F},
    {LC2_FMT_ABGR, LC2_FMT_NV21, nullptr, &k601F},
    {LC2_FMT_BGR24, LC2_FMT_I422, nullptr, &k709L},
    {LC2_FMT_RGB24, LC2_FMT_I444, nullptr, &k2020F},
    {LC2_FMT_ARGB, LC2_FMT_I444, nullptr, &k601L},
    {LC2_FMT_ABGR, LC2_FMT_I444, nullptr, &k709F},
    {LC2_FMT_RGB565LE, LC2_FMT_YUY2, nullptr, &k709L},
    {LC2_FMT_RGB555LE, LC2_FMT_UYVY, nullptr, &k601L},
    {LC2_FMT_BGRA, LC2_FMT_GRAY8, nullptr, &k709L},
    // YUV -> YUV: matrix and range changes with resampling.
    {LC2_FMT_I420, LC2_FMT_I420, &k601L, &k709L},
    {LC2_FMT_I420, LC2_FMT_NV12, &k709L, &k709F},
    {LC2_FMT_I444, LC2_FMT_I420, &k2020L, &k601L},
    {LC2_FMT_I422, LC2_FMT_NV21, &k709F, &k601L},
    {LC2_FMT_NV12, LC2_FMT_I444, &k601L, &k2020F},
    {LC2_FMT_YUY2, LC2_FMT_I420, &k709L, &k601F},
    {LC2_FMT_I420, LC2_FMT_UYVY, &k601F, &k709L},
    {LC2_FMT_I420, LC2_FMT_GRAY8, &k709L, &k601L},
    {LC2_FMT_NV12, LC2_FMT_GRAY8, &k709L, &k709L},
    {LC2_FMT_GRAY8, LC2_FMT_I422, &k709L, &k709L},
};

TEST(FrameConvert, EveryOutputWithinOneStepAndUnbiased) {
  Rng rng(TestSeed());
  for (const AccuracyCase& c : kAccuracy) {
    const std::string name = std::string(FormatName(c.src)) + " -> " + FormatName(c.dst);
    SCOPED_TRACE(name);
    // Both sizes are odd, so subsampled formats get partial chroma blocks at the right and bottom
    // edges. The 6365 pixels, or 1632 chroma samples in a 4:2:0 format, are enough for the mean
    // error to settle.
    Image src(c.src, 95, 67), dst(c.dst, 95, 67);
    src.Noise(rng);  // a frame of varied colours: a flat one would show one pixel's rounding as the mean
    ASSERT_EQ(Convert(src, c.sc, dst, c.dc), LC2_OK);
    const ErrorStats e = Measure(src, c.sc, dst, c.dc);
    // One step leaves room for fixed-point arithmetic that lands on the neighbouring value. The
    // tighter limit on the mean catches what this lets through: plain truncation stays within one
    // step but averages about half a step low.
    EXPECT_LE(e.maxAbs, 1.0);
    for (int ch = 0; ch < 3; ++ch) EXPECT_LE(std::fabs(e.Mean(ch)), 0.05) << "channel " << ch;
  }
}

// Primaries and extremes with the standard's published 8-bit values.
TEST(FrameConvert, StandardValuesOfPrimaries) {
  struct Case {
    LC2Colour colour;
    uint8_t r, g, b, y, cb, cr;
  };
  const Case cases[] = {
      {k601L, 255, 0, 0, 81, 90, 240},   {k601L, 0, 255, 0, 145, 54, 34},  {k601L, 0, 0, 255, 41, 240, 110},
      {k709L, 255, 0, 0, 63, 102, 240},  {k709L, 0, 255, 0, 173, 42, 26},  {k709L, 0, 0, 255, 32, 240, 118},
      {k709L, 255, 255, 255, 235, 128, 128}, {k709F, 255, 255, 255, 255, 128, 128}, {k2020L, 0, 0, 0, 16, 128, 128},
  };
  for (const Case& c : cases) {
    // A single pixel in I444 has its own chroma sample, so no averaging comes between the colour
    // and the expected values.
    Image rgb(LC2_FMT_RGB24, 1, 1), yuv(LC2_FMT_I444, 1, 1), back(LC2_FMT_RGB24, 1, 1);
    uint8_t* p = rgb.Row(0, 0);
    p[0] = c.r, p[1] = c.g, p[2] = c.b;
    ASSERT_EQ(Convert(rgb, nullptr, yuv, &c.colour), LC2_OK);
    // The forward direction has to match exactly. PixelAt gives 0 as the fourth value of a YUV
    // pixel.
    EXPECT_EQ(PixelAt(yuv, 0, 0), (std::array<int, 4>{c.y, c.cb, c.cr, 0}))
        << int(c.r) << "," << int(c.g) << "," << int(c.b) << " matrix " << c.colour.matrix;
    ASSERT_EQ(Convert(yuv, &c.colour, back, nullptr), LC2_OK);
    // The way back may differ by one, since the YUV values were already rounded to whole numbers.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back.Row(0, 0)[i], p[i], 1);
  }
}

// ---------------------------------------------------------------------------
// Exact results: moves between layouts, resampling of equal colours, RGB
// byte orders and field widths, grey.

TEST(FrameConvert, EqualColourLayoutsMoveSamplesExactly) {
  Rng rng(TestSeed());
  // Each chain holds formats with the same chroma subsampling, so every hop only moves samples. It
  // ends in the format the frame started in, which closes the round trip.
  const LC2PixelFormat chain420[] = {LC2_FMT_NV12, LC2_FMT_NV21, LC2_FMT_YV12, LC2_FMT_I420};
  const LC2PixelFormat chain422[] = {LC2_FMT_YUY2, LC2_FMT_UYVY, LC2_FMT_I422};
  for (int w : {1, 6, 37}) {
    for (int h : {1, 5}) {
      for (auto chain : {std::vector<LC2PixelFormat>(std::begin(chain420), std::end(chain420)),
                         std::vector<LC2PixelFormat>(std::begin(chain422), std::end(chain422))}) {
        Image first(chain.back(), w, h);
        first.Randomize(rng);
        Image previous(chain.back(), w, h);
        // The first conversion goes from a format to itself, so a plain copy is tested as well,
        // and previous then holds the start of the chain.
        ASSERT_EQ(Convert(first, &k709L, previous, &k709L), LC2_OK);
        for (LC2PixelFormat f : chain) {
          Image next(f, w, h, 3, rng.Coin());
          ASSERT_EQ(Convert(previous, &k709L, next, &k709L), LC2_OK);
          // Each hop is compared with the first frame and not with the one before it, so a changed
          // sample cannot become the new reference.
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
              ASSERT_EQ(PixelAt(next, x, y), PixelAt(first, x, y)) << FormatName(f) << " " << x << "," << y;
          previous = std::move(next);
        }
      }
    }
  }
}

// GRAY8 is full-range luma: from a full-range frame of the same matrix (or
// from GRAY8) each sample is the source's luma sample.
TEST(FrameConvert, GreyOfTheSameFullRangeColourIsTheLuma) {
  Rng rng(TestSeed());
  for (LC2PixelFormat f : {LC2_FMT_I420, LC2_FMT_NV21, LC2_FMT_I444, LC2_FMT_GRAY8}) {
    Image src(f, 37, 5, 3, rng.Coin()), grey(LC2_FMT_GRAY8, 37, 5, 2, rng.Coin());
    src.Randomize(rng);
    ASSERT_EQ(Convert(src, &k709F, grey, &k709F), LC2_OK);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 37; ++x) ASSERT_EQ(PixelAt(grey, x, y)[0], PixelAt(src, x, y)[0]) << FormatName(f);
  }
}

// The expected chroma is computed by one rule for both directions: the mean of the source chroma
// over the pixels of the destination block, with halves going to the even number.
TEST(FrameConvert, FinerChromaAveragesWithHalvesToEvenCoarserReplicates) {
  Rng rng(TestSeed());
  const int w = 9, h = 7;
  struct Case {
    LC2PixelFormat src, dst;
  };
  for (const Case c : {Case{LC2_FMT_I422, LC2_FMT_I420}, Case{LC2_FMT_I444, LC2_FMT_I420},
                       Case{LC2_FMT_I444, LC2_FMT_YUY2}, Case{LC2_FMT_I420, LC2_FMT_I444},
                       Case{LC2_FMT_NV12, LC2_FMT_I422}, Case{LC2_FMT_YUY2, LC2_FMT_I420},
                       Case{LC2_FMT_UYVY, LC2_FMT_NV12}}) {
    SCOPED_TRACE(std::string(FormatName(c.src)) + " -> " + FormatName(c.dst));
    Image src(c.src, w, h), dst(c.dst, w, h);
    src.Randomize(rng);
    ASSERT_EQ(Convert(src, &k601F, dst, &k601F), LC2_OK);
    const int sx = ChromaShiftX(c.dst), sy = ChromaShiftY(c.dst);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int sum[2] = {0, 0}, n = 0;
        // Shifting down and up again clears the low bits and gives the block's first pixel: x = 5
        // with sx = 1 gives 4.
        const int bx = x >> sx << sx, by = y >> sy << sy;
        // The loop visits pixels rather than source samples, so a source sample shared by several
        // pixels is counted several times, which leaves the mean unchanged. From I422 to I420,
        // samples 10 and 11 give 42 / 4 = 10.5, which rounds to 10, while 11 and 12 give 11.5,
        // which rounds to 12. When the source is coarser, the whole block lies in one source
        // sample and the mean is that sample.
        for (int yy = by; yy < std::min(h, by + (1 << sy)); ++yy)
          for (int xx = bx; xx < std::min(w, bx + (1 << sx)); ++xx, ++n)
            for (int i = 0; i < 2; ++i) sum[i] += PixelAt(src, xx, yy)[i + 1];
        const std::array<int, 4> got = PixelAt(dst, x, y);
        ASSERT_EQ(got[0], PixelAt(src, x, y)[0]) << x << "," << y;
        for (int i = 0; i < 2; ++i) ASSERT_EQ(got[i + 1], RoundHalfEven(double(sum[i]) / n)) << x << "," << y;
      }
  }
}

// Each RGB format is written from one random BGRA frame and then converted back, so both the
// writing and the reading of its layout are checked.
TEST(FrameConvert, RgbOrdersAndFieldWidths) {
  Rng rng(TestSeed());
  const int w = 19, h = 3;
  Image bgra(LC2_FMT_BGRA, w, h);
  bgra.Randomize(rng);
  for (LC2PixelFormat f : kAllFormats) {
    if (!IsRgbFormat(f)) continue;
    SCOPED_TRACE(FormatName(f));
    Image out(f, w, h, 5, true);
    ASSERT_EQ(Convert(bgra, nullptr, out, nullptr), LC2_OK);
    const bool k565 = f == LC2_FMT_RGB565LE, k555 = f == LC2_FMT_RGB555LE;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::array<int, 4> s = PixelAt(bgra, x, y), d = PixelAt(out, x, y);
        if (k565 || k555) {
          // Green has six bits in 565 and five in 555; red and blue have five in both.
          const double gmax = k565 ? 63 : 31;
          // PixelAt returns the raw fields of the 16-bit formats, so the expected values are
          // scaled to the field's maximum and rounded to nearest: 128 * 31 / 255 = 15.56 gives 16.
          // The fourth value is expected to be 255 for 565 and 0 for 555.
          ASSERT_EQ(d, (std::array<int, 4>{int(std::lround(s[0] * 31 / 255.0)), int(std::lround(s[1] * gmax / 255.0)),
                                           int(std::lround(s[2] * 31 / 255.0)), k565 ? 255 : 0}));
        } else {
          // PixelAt names channels by meaning and not by byte position, so the same expectation
          // serves every byte order. A format without alpha reads as opaque.
          ASSERT_EQ(d, (std::array<int, 4>{s[0], s[1], s[2], HasAlpha(f) ? s[3] : 255})) << x << "," << y;
        }
      }
    // Back to B,G,R,A: 8-bit orders are lossless, fields widen by 255 / max rounded.
    Image back(LC2_FMT_BGRA, w, h);
    ASSERT_EQ(Convert(out, nullptr, back, nullptr), LC2_OK);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::array<int, 4> d = PixelAt(out, x, y), b = PixelAt(back, x, y);
        // Here a full field widens to 255, unlike RGB565ToRGB32, which gives 248. A field of 16
        // becomes 16 * 255 / 31 = 131.6, rounded to 132. Alpha comes back as 255 for both 16-bit
        // formats, even though 555 read as 0 above.
        if (k565 || k555) {
          const double gmax = k565 ? 63 : 31;
          ASSERT_EQ(b, (std::array<int, 4>{int(std::lround(d[0] * 255 / 31.0)), int(std::lround(d[1] * 255 / gmax)),
                                           int(std::lround(d[2] * 255 / 31.0)), 255}));
        } else {
          const std::array<int, 4> s = PixelAt(bgra, x, y);
          ASSERT_EQ(b, (std::array<int, 4>{s[0], s[1], s[2], HasAlpha(f) ? s[3] : 255}));
        }
      }
  }
}

TEST(FrameConvert, GreyIsFullRangeLuma) {
  Image grey(LC2_FMT_GRAY8, 256, 1), rgb(LC2_FMT_RGBA, 256, 1), back(LC2_FMT_GRAY8, 256, 1);
  for (int i = 0; i < 256; ++i) grey.Row(0, 0)[i] = static_cast<uint8_t>(i);
  // The cast gives all three list elements the same type; with a bare nullptr the list's type
  // could not be deduced.
  for (const LC2Colour* c : {static_cast<const LC2Colour*>(nullptr), &k709L, &k2020F}) {
    ASSERT_EQ(Convert(grey, c, rgb, nullptr), LC2_OK);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(PixelAt(rgb, i, 0), (std::array<int, 4>{i, i, i, 255}));
    // The luma weights of each matrix add up to 1, so a pixel with equal R, G and B has that value
    // as its full-range luma. This is why the round trip is exact for all 256 levels, whichever
    // colour is given.
    ASSERT_EQ(Convert(rgb, nullptr, back, c), LC2_OK);
    EXPECT_TRUE(SameBytes(grey.Bytes(), back.Bytes()));
  }
}

// ---------------------------------------------------------------------------
// Bad arguments: a negative code, a message, and the destination untouched.

// Stores a value the enumeration has no name for, as a C caller could.
template <class E>
void SetRaw(E& field, int value) {
  // Copying the bytes avoids a cast to the enumeration, which is undefined in C++ for values
  // outside its range. The copy is only right while the enumeration is as wide as an int, so that
  // is checked at compile time.
  static_assert(sizeof(E) == sizeof(int), "C enumerations are int-sized");
  std::memcpy(&field, &value, sizeof value);
}

TEST(FrameConvert, BadArgumentsWriteNothing) {
  struct Case {
    const char* name;
    int expected;
    // Gets both frames and both colours by reference and damages one aspect of an otherwise valid
    // call. The lambdas capture nothing, so they convert to this plain function pointer.
    void (*spoil)(LC2Frame& src, LC2Frame& dst, LC2Colour& sc, LC2Colour& dc);
  };
#define SPOIL(body) [](LC2Frame& s, LC2Frame& d, LC2Colour& sc, LC2Colour& dc) { body; }
  // Width and height are spoiled in both frames at once, so that the bad size is reported and not
  // a mismatch. PTRDIFF_MAX / 2 overflows once it is multiplied by the 3 row steps of a 4-row
  // plane, and PTRDIFF_MIN has no positive counterpart. The unknown matrix belongs to a BGRA
  // source, so colours are checked even on a side that has no use for them.
  const Case cases[] = {
      {"unknown source format", LC2_ERROR_BAD_ARGUMENT, SPOIL(SetRaw(s.format, 17))},
      {"negative destination format", LC2_ERROR_BAD_ARGUMENT, SPOIL(SetRaw(d.format, -1))},
      {"unknown matrix", LC2_ERROR_BAD_ARGUMENT, SPOIL(SetRaw(sc.matrix, 3))},
      {"unknown range", LC2_ERROR_BAD_ARGUMENT, SPOIL(SetRaw(dc.range, 2))},
      {"null chroma plane", LC2_ERROR_BAD_ARGUMENT, SPOIL(d.data[2] = nullptr)},
      {"null source plane", LC2_ERROR_BAD_ARGUMENT, SPOIL(s.data[0] = nullptr)},
      {"zero width", LC2_ERROR_BAD_SIZE, SPOIL(s.width = d.width = 0)},
      {"negative height", LC2_ERROR_BAD_SIZE, SPOIL(s.height = d.height = -4)},
      {"sizes differ", LC2_ERROR_SIZE_MISMATCH, SPOIL(d.height = 3)},
      {"extent overflows", LC2_ERROR_BAD_SIZE, SPOIL(s.stride[0] = PTRDIFF_MAX / 2)},
      {"most negative stride", LC2_ERROR_BAD_SIZE, SPOIL(d.stride[1] = PTRDIFF_MIN)},
  };
#undef SPOIL

  Rng rng(TestSeed());
  for (const Case& c : cases) {
    Image src(LC2_FMT_BGRA, 6, 4), dst(LC2_FMT_I420, 6, 4);
    src.Randomize(rng);
    // A known fill makes any stray write visible when the bytes are compared after the call.
    dst.Fill(0x5a);
    const std::vector<uint8_t> before = dst.Bytes();
    // The frames are copied before they are spoiled. The images keep their valid pointers and
    // sizes, so dst.Bytes() can still be read afterwards.
    LC2Frame s = src.frame(), d = dst.frame();
    LC2Colour sc = k601L, dc = k709L;
    c.spoil(s, d, sc, dc);
    EXPECT_EQ(LC2ConvertFrame(&s, &sc, &d, &dc), c.expected) << c.name;
    EXPECT_TRUE(SameBytes(before, dst.Bytes())) << c.name;
  }
  Image frame(LC2_FMT_BGRA, 2, 2);
  EXPECT_EQ(LC2ConvertFrame(nullptr, nullptr, &frame.frame(), nullptr), LC2_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(LC2ConvertFrame(&frame.frame(), nullptr, nullptr, nullptr), LC2_ERROR_BAD_ARGUMENT);
  // NV12 needs no third plane.
  Image nv12(LC2_FMT_NV12, 4, 2), out(LC2_FMT_BGRA, 4, 2);
  // The call has to succeed, which shows that only the planes a format uses are tested for null.
  // It also passes a null colour for a YUV source.
  nv12.frame().data[2] = nullptr;
  EXPECT_EQ(Convert(nv12, nullptr, out, nullptr), LC2_OK);

  std::vector<std::string> texts;
  // The last code is not one of the named ones; it must still yield a text, and one that differs
  // from the others.
  const int codes[] = {LC2_OK, LC2_ERROR_BAD_ARGUMENT, LC2_ERROR_UNSUPPORTED, LC2_ERROR_SIZE_MISMATCH,
                       LC2_ERROR_BAD_SIZE, LC2_ERROR_NO_MEMORY, -99};
  for (int code : codes) {
    ASSERT_NE(LC2ErrorString(code), nullptr);
    texts.push_back(LC2ErrorString(code));
  }
  // std::unique only removes equal neighbours, so the texts have to be sorted first for it to find
  // every duplicate.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end()) << "each code has its own text";
}

// ---------------------------------------------------------------------------
// Tight planes against guard pages, every pair, both stride directions: an
// access past either end of any plane faults.

class GuardedImage {
 public:
  // Gives each plane its own buffer of exactly rowBytes * rows bytes, with no padding between
  // rows. The tight argument chooses which end of the buffer lies against a guard page.
  GuardedImage(LC2PixelFormat f, int w, int h, bool negative, PageGuardedBuffer::Tight tight) {
    frame_.format = f;
    frame_.width = w;
    frame_.height = h;
    const std::vector<PlaneShape> shapes = Planes(f, w, h);
    // Planes the format does not have keep the null pointer and zero stride from the
    // initialisation of frame_.
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      buffers_.emplace_back(new PageGuardedBuffer(shapes[i].rowBytes * shapes[i].rows, tight));
      uint8_t* base = buffers_.back()->data();
      std::memset(base, 0x77, buffers_.back()->size());
      // The row size is made signed before it is negated below, since negating an unsigned size
      // would wrap around.
      const ptrdiff_t stride = static_cast<ptrdiff_t>(shapes[i].rowBytes);
      // With a negative stride, row 0 is the last one in memory. For 3 rows of 7 bytes, data
      // points at base + 14 and the rows start at 14, 7 and 0, so the plane still fills the buffer
      // exactly.
      frame_.data[i] = negative ? base + stride * static_cast<ptrdiff_t>(shapes[i].rows - 1) : base;
      frame_.stride[i] = negative ? -stride : stride;
    }
  }
  const LC2Frame& frame() const { return frame_; }

 private:
  LC2Frame frame_{};
  // The plane pointers in frame_ lead into these buffers, so the frame may only be used while this
  // object lives.
  std::vector<std::unique_ptr<PageGuardedBuffer>> buffers_;
};

TEST(FrameConvert, TightPlanesAgainstGuardPages) {
  if (!PageGuardedBuffer::Available()) GTEST_SKIP() << "no guard pages on this platform";
  // Overruns need the kEnd placement to be caught and underruns need kStart, so both are run. With
  // two directions, three sizes and 17 * 17 format pairs this makes 3468 conversions.
  for (const auto tight : {PageGuardedBuffer::Tight::kEnd, PageGuardedBuffer::Tight::kStart})
    for (const bool negative : {false, true})
      for (const auto& size : {std::pair<int, int>{1, 1}, {7, 5}, {67, 3}})
        for (LC2PixelFormat s : kAllFormats)
          for (LC2PixelFormat d : kAllFormats) {
            GuardedImage src(s, size.first, size.second, negative, tight);
            // The destination runs in the opposite direction to the source, so each call mixes a
            // positive and a negative stride.
            GuardedImage dst(d, size.first, size.second, !negative, tight);
            // The two colours differ in matrix and range, so YUV pairs go through the colour
            // mapping and not through a plain move. Only the return code is checked here; a bad
            // access ends the test by faulting.
            ASSERT_EQ(LC2ConvertFrame(&src.frame(), &k709L, &dst.frame(), &k601F), LC2_OK)
                << FormatName(s) << " -> " << FormatName(d);
          }
}

// ---------------------------------------------------------------------------
// Every vector implementation gives the scalar model's bytes.

struct Family {
  // A group of conversions checked under one name. Each call draws a source and a destination at
  // random, so any source in the list must be valid with any destination.
  const char* name;
  std::vector<LC2PixelFormat> sources, destinations;
  bool sameColour = false;  // equal colours: samples move or are resampled, never mapped
};

TEST(FrameConvert, ImplementationsAgree) {
  const LC2Colour colours[] = {k601L, k709L, k2020L, k601F, k709F, k2020F};
  const Family families[] = {
      {"yuv_to_rgb", {LC2_FMT_I420, LC2_FMT_NV12, LC2_FMT_NV21, LC2_FMT_I422, LC2_FMT_I444, LC2_FMT_YUY2, LC2_FMT_UYVY},
       {LC2_FMT_BGRA, LC2_FMT_RGBA, LC2_FMT_ARGB, LC2_FMT_ABGR, LC2_FMT_RGB24, LC2_FMT_BGR24, LC2_FMT_RGB565LE}},
      {"rgb_to_yuv",
       {LC2_FMT_BGRA, LC2_FMT_RGBA, LC2_FMT_ARGB, LC2_FMT_ABGR, LC2_FMT_BGR24, LC2_FMT_RGB24, LC2_FMT_RGB565LE,
        LC2_FMT_RGB555LE},
       {LC2_FMT_I420, LC2_FMT_I422, LC2_FMT_I444, LC2_FMT_NV12, LC2_FMT_YUY2}},
      {"yuv_to_yuv", {LC2_FMT_I420, LC2_FMT_NV12, LC2_FMT_I422, LC2_FMT_I444, LC2_FMT_YUY2, LC2_FMT_GRAY8},
       {LC2_FMT_I420, LC2_FMT_NV21, LC2_FMT_I422, LC2_FMT_I444, LC2_FMT_UYVY, LC2_FMT_GRAY8}},
      {"rgb_layouts", {LC2_FMT_BGR24, LC2_FMT_RGB24, LC2_FMT_BGRA, LC2_FMT_RGBA, LC2_FMT_ARGB, LC2_FMT_ABGR},
       {LC2_FMT_BGR24, LC2_FMT_RGB24, LC2_FMT_BGRA, LC2_FMT_RGBA, LC2_FMT_ARGB, LC2_FMT_ABGR}},
      {"rgb_words", {LC2_FMT_RGB565LE, LC2_FMT_RGB555LE, LC2_FMT_BGRA, LC2_FMT_RGB24},
       {LC2_FMT_RGB565LE, LC2_FMT_RGB555LE, LC2_FMT_BGRA, LC2_FMT_BGR24}},
      {"yuv_moves", {LC2_FMT_I420, LC2_FMT_NV12, LC2_FMT_NV21, LC2_FMT_I422, LC2_FMT_I444},
       {LC2_FMT_YV12, LC2_FMT_NV12, LC2_FMT_NV21, LC2_FMT_I420, LC2_FMT_I422}, true},
      {"packed_rows", {LC2_FMT_YUY2, LC2_FMT_UYVY, LC2_FMT_I420, LC2_FMT_I422},
       {LC2_FMT_YUY2, LC2_FMT_UYVY, LC2_FMT_I422, LC2_FMT_I444}, true},
      {"packed_to_420", {LC2_FMT_YUY2, LC2_FMT_UYVY}, {LC2_FMT_I420, LC2_FMT_NV12}, true},
  };
  CheckOptions options;
  options.maxWidth = 150;
  // The added widths lie just below, at and just above 96 and 128, where a kernel working in
  // blocks of 32 or 64 pixels changes between leaving a remainder and leaving none.
  options.sweepWidths.insert(options.sweepWidths.end(), {95, 96, 97, 127, 128, 129});
  for (const Family& fam : families) {
    // The returned bytes are what is compared between implementations, so they may depend only on
    // the generator and the size passed in.
    ExpectImplementationsAgree(fam.name, options, [&](Rng& rng, int width, int height, uint32_t) {
      // Uniform includes its upper bound, hence the size minus one here and the 5 for six colours
      // below.
      const LC2PixelFormat s = fam.sources[rng.Uniform(0, int(fam.sources.size()) - 1)];
      const LC2PixelFormat d = fam.destinations[rng.Uniform(0, int(fam.destinations.size()) - 1)];
      const LC2Colour& sc = colours[rng.Uniform(0, 5)];
      // For the families that only move or resample samples, the destination refers to the
      // source's colour, which rules out any mapping.
      const LC2Colour& dc = fam.sameColour ? sc : colours[rng.Uniform(0, 5)];
      Image src(s, width, height, rng.Uniform(0, 9), rng.Coin()), dst(d, width, height);
      src.Randomize(rng);
      // The format pair goes first, so a mismatch shows which conversion it came from. A refused
      // call returns these two bytes alone, which cannot equal the longer result of an
      // implementation that succeeded.
      std::vector<uint8_t> out = {uint8_t(s), uint8_t(d)};
      if (LC2ConvertFrame(&src.frame(), &sc, &dst.frame(), &dc) != LC2_OK) return out;
      const std::vector<uint8_t> bytes = dst.Bytes();
      out.insert(out.end(), bytes.begin(), bytes.end());
      return out;
    });
  }
}

}  // namespace
}  // namespace lumoconv2::test
