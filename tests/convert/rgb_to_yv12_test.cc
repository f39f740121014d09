// Packed RGB -> YV12: colour values, processed widths, flip, strides, the
// degenerate calls, and every implementation against the scalar model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "common/cpu.h"
#include "rgb_yv12_frame.h"
#include "support/compare.h"
#include "support/impl_checker.h"

namespace lumoconv2::test {
namespace {

// Runs the packed RGB functions on guarded frames and compares the planes with constants worked
// out from the formulas or with ModelConvert. A test picks an RgbSource, builds a Yv12Frame of the
// processed width, fills the packed plane and calls Convert, which passes the frame's own sizes
// and strides. PlaneRows then lists the output top-down, so padding and stride sign drop out of
// the comparison. The packed bytes must be filled before Convert and stay unchanged until
// ModelConvert has read them, because the model works from the same frame.
const RgbSource& Source(const std::string& name) {
  for (const auto& s : RgbSources())
    if (name == s.name) return s;
  // A name in a case table that matches no entry ends the run here, so a typo cannot quietly test
  // another format.
  std::abort();
}

// Rounds up to the next multiple of s.rounding: width 17 gives (17 + 15) / 16 * 16 = 32 with
// rounding 16, and width 5 gives 6 with rounding 2. Frames must be this wide because the functions
// write that many columns.
int Processed(const RgbSource& s, int width) { return (width + s.rounding - 1) / s.rounding * s.rounding; }

// Writes one pixel of an 8-bit layout.
void PutBgr(const RgbSource& s, uint8_t* p, int b, int g, int r, int fourth) {
  // Sets all four bytes first; the three stores below then overwrite the colours, so the byte left
  // over holds fourth wherever the layout puts it. The offsets must not be -1, which is why
  // callers skip the word formats.
  if (s.bytes == 4) std::memset(p, fourth, 4);
  p[s.offB] = static_cast<uint8_t>(b);
  p[s.offG] = static_cast<uint8_t>(g);
  p[s.offR] = static_cast<uint8_t>(r);
}

// Fills up to the processed width, not just the requested one, since the extra columns are
// converted too.
void FillUniform(const RgbSource& s, Yv12Frame& f, int b, int g, int r, int fourth) {
  for (int row = 0; row < f.height; ++row)
    for (int x = 0; x < f.pw; ++x) PutBgr(s, f.packed.row(row) + x * s.bytes, b, g, r, fourth);
}

void ExpectPlaneValue(Plane& p, int value, const std::string& what) {
  const std::vector<uint8_t> rows = PlaneRows(p);
  const std::vector<uint8_t> want(rows.size(), static_cast<uint8_t>(value));
  EXPECT_TRUE(SameBytes(want, rows, p.rowBytes)) << what;
}

// Red shows the arithmetic: Y is 16 + 66 * 255 / 256 = 81, and a 2x2 block has an R sum of 1020,
// so U is 128 + floor(-38 * 1020 / 1024) = 128 - 38 = 90.
TEST(RgbToYv12, UniformColoursGiveTheBt601VideoRangeValues) {
  struct Colour {
    const char* name;
    int b, g, r, y, u, v;
  };
  const Colour colours[] = {
      {"white", 255, 255, 255, 235, 128, 128}, {"black", 0, 0, 0, 16, 128, 128},
      {"grey", 128, 128, 128, 126, 128, 128},  {"red", 0, 0, 255, 81, 90, 239},
      {"green", 0, 255, 0, 144, 54, 34},       {"blue", 255, 0, 0, 40, 239, 110},
  };
  for (const auto& s : RgbSources()) {
    // Word formats have no byte offsets for PutBgr to use; the next test covers them.
    if (s.offB < 0) continue;
    for (const auto& c : colours) {
      for (int fourth : {0, 255}) {  // the A byte has no effect
        Yv12Frame f(20, 4, Processed(s, 20), s.bytes, 0, 0, 0, false, false);
        FillUniform(s, f, c.b, c.g, c.r, fourth);
        Convert(s, f, false);
        const std::string what = std::string(s.name) + " " + c.name + " A=" + std::to_string(fourth);
        ExpectPlaneValue(f.y, c.y, what + " Y");
        ExpectPlaneValue(f.u, c.u, what + " U");
        ExpectPlaneValue(f.v, c.v, what + " V");
      }
    }
  }
}

// A 5-bit field of 31 becomes 31 * 8 = 248 and a 6-bit field of 63 becomes 63 * 4 = 252. For 565
// white the block sums are 992, 1008, 992, so U is 128 + floor(-74 * 16 / 1024) = 126: the wider
// green tips white off neutral.
TEST(RgbToYv12, WordFormatsWidenByShiftOnly) {
  struct Case {
    const char* fn;
    uint16_t word;
    int y, u, v;
  };
  const Case cases[] = {
      {"RGB555ToYV12", 0x7FFF, 229, 128, 128},  // components 248, not 255
      {"RGB555ToYV12", 0xFFFF, 229, 128, 128},  // bit 15 ignored
      {"RGB565ToYV12", 0xFFFF, 231, 126, 126},  // B 248, G 252, R 248
  };
  for (const auto& c : cases) {
    const RgbSource& s = Source(c.fn);
    Yv12Frame f(6, 2, 6, 2, 0, 0, 0, false, false);
    for (int row = 0; row < 2; ++row)
      for (int x = 0; x < 6; ++x) {
        // Words are stored low byte first, whatever the byte order of the host.
        f.packed.row(row)[2 * x] = static_cast<uint8_t>(c.word);
        f.packed.row(row)[2 * x + 1] = static_cast<uint8_t>(c.word >> 8);
      }
    Convert(s, f, false);
    ExpectPlaneValue(f.y, c.y, std::string(c.fn) + " Y");
    ExpectPlaneValue(f.u, c.u, std::string(c.fn) + " U");
    ExpectPlaneValue(f.v, c.v, std::string(c.fn) + " V");
  }
}

TEST(RgbToYv12, NegativeChromaSumsAreFloored) {
  // B sums to 1, G to 0, R to 3: U sum -2 >> 10 is -1 (truncation would give 0).
  for (const auto& s : RgbSources()) {
    if (s.offB < 0) continue;
    Yv12Frame f(2, 2, Processed(s, 2), s.bytes, 0, 0, 0, false, false);
    // Black everywhere first, so that the four pixels set below are the sole contribution to
    // chroma block 0.
    FillUniform(s, f, 0, 0, 0, 0);
    PutBgr(s, f.packed.row(0), 1, 0, 0, 0);
    PutBgr(s, f.packed.row(0) + s.bytes, 0, 0, 1, 0);
    PutBgr(s, f.packed.row(1), 0, 0, 1, 0);
    PutBgr(s, f.packed.row(1) + s.bytes, 0, 0, 1, 0);
    Convert(s, f, false);
    EXPECT_EQ(f.u.row(0)[0], 127) << s.name;
    // The V sum is 112 * 3 - 18 * 1 = 318, which is below 1024 and adds nothing to 128.
    EXPECT_EQ(f.v.row(0)[0], 128) << s.name;
  }
}

// Processed widths W16 / W2: every column up to them is converted and written,
// nothing beyond (the buffers hold exactly the processed width).
TEST(RgbToYv12, WritesExactlyTheProcessedWidth) {
  struct Case {
    const char* fn;
    int width, processed;
  };
  const Case cases[] = {{"RGB24ToYV12", 17, 32}, {"RGB32ToYV12", 17, 32}, {"RGB32ToYV12", 1, 16},
                        {"ABGRToYV12", 5, 6},    {"ARGBToYV12", 5, 6},    {"RGBAToYV12", 1, 2},
                        {"RGB555ToYV12", 5, 6},  {"RGB565ToYV12", 3, 4}};
  Rng rng(TestSeed());
  for (const auto& c : cases) {
    const RgbSource& s = Source(c.fn);
    Yv12Frame f(c.width, 4, c.processed, s.bytes, 0, 0, 0, false, false);
    FillPattern(rng, f.packed.buffer.data(), f.packed.buffer.size());
    // Clears the outputs so that a column the function leaves out shows as zeros against the
    // model's bytes.
    for (Plane* p : {&f.y, &f.u, &f.v}) std::memset(p->buffer.data(), 0, p->buffer.size());
    Convert(s, f, false);
    const Yv12Expect e = ModelConvert(s, f, false);
    EXPECT_TRUE(SameBytes(e.y, PlaneRows(f.y), c.processed)) << c.fn << " Y, width " << c.width;
    EXPECT_TRUE(SameBytes(e.u, PlaneRows(f.u), c.processed / 2)) << c.fn << " U";
    EXPECT_TRUE(SameBytes(e.v, PlaneRows(f.v), c.processed / 2)) << c.fn << " V";
    // The planes have no padding here, so a write past the last row's processed width lands on the
    // canaries.
    for (Plane* p : {&f.packed, &f.y, &f.u, &f.v}) EXPECT_TRUE(p->buffer.CanariesIntact()) << c.fn;
  }
}

TEST(RgbToYv12, FlipTakesRowsFromTheBottomOfThePackedImage) {
  for (const auto& s : RgbSources()) {
    if (s.offB < 0) continue;
    // Stored top-down in memory: rows 0 and 1 red, rows 2 and 3 blue.
    Yv12Frame f(16, 4, 16, s.bytes, 0, 0, 0, false, false);
    // The colour changes on a chroma row boundary, so each 2x2 block is one pure colour and its U
    // and V are the uniform values.
    for (int row = 0; row < 4; ++row)
      for (int x = 0; x < 16; ++x) PutBgr(s, f.packed.row(row) + x * s.bytes, row < 2 ? 0 : 255, 0, row < 2 ? 255 : 0, 0);
    Convert(s, f, true);
    EXPECT_EQ(f.y.row(0)[0], 40) << s.name;   // blue, from the row stored last
    EXPECT_EQ(f.y.row(3)[15], 81) << s.name;  // red, from the row stored first
    EXPECT_EQ(f.u.row(0)[0], 239) << s.name;  // chroma row 0: the last two stored rows
    // The last chroma column of row 1 comes from stored rows 1 and 0, both red.
    EXPECT_EQ(f.v.row(1)[7], 239) << s.name;
  }
}

// Random frames of random sizes, strides of either sign and flip against the
// model written from the formulas (whatever implementation the machine runs).
TEST(RgbToYv12, MatchesTheModelOnRandomFrames) {
  Rng rng(TestSeed() + 1);
  for (const auto& s : RgbSources()) {
    for (int trial = 0; trial < 30; ++trial) {
      // Every fifth trial subtracts 1 from an even height, which gives the odd sizes, including 1.
      const int width = rng.Uniform(1, 70), height = 2 * rng.Uniform(1, 5) - (trial % 5 == 4 ? 1 : 0);
      const bool flip = rng.Coin();
      // U and V share one padding and one sign because the functions take a single chroma stride;
      // the packed plane's sign is drawn separately.
      Yv12Frame f(width, height, Processed(s, width), s.bytes, rng.Uniform(0, 9), rng.Uniform(0, 9),
                  rng.Uniform(0, 5), rng.Coin(), rng.Coin(), rng.Uniform(0, 3));
      FillPattern(rng, f.packed.buffer.data(), f.packed.buffer.size());
      // W16 functions write nothing at height 1, while the model would still produce a row, so
      // this size cannot be compared. The degenerate test covers it.
      if (s.rounding == 16 && height < 2) continue;
      Convert(s, f, flip);
      const Yv12Expect e = ModelConvert(s, f, flip);
      const std::string what = std::string(s.name) + " " + std::to_string(width) + "x" +
                               std::to_string(height) + (flip ? " flip" : "");
      ASSERT_TRUE(SameBytes(e.y, PlaneRows(f.y), f.pw)) << what << " Y";
      ASSERT_TRUE(SameBytes(e.u, PlaneRows(f.u), f.pw / 2)) << what << " U";
      ASSERT_TRUE(SameBytes(e.v, PlaneRows(f.v), f.pw / 2)) << what << " V";
      for (Plane* p : {&f.packed, &f.y, &f.u, &f.v}) ASSERT_TRUE(p->buffer.CanariesIntact()) << what;
    }
  }
}

// Calls outside the contract write nothing: null planes, height 0, a W16
// function with height 1 or width 0.
TEST(RgbToYv12, DegenerateCallsWriteNothing) {
  for (const auto& s : RgbSources()) {
    struct Call {
      int width, height;
      bool nullPlane;
    };
    // nullPlane replaces just the U pointer; width 8 and height 2 are otherwise acceptable there.
    std::vector<Call> calls = {{8, 0, false}, {0, 2, false}, {-4, 2, false}, {8, 2, true}};
    if (s.rounding == 16) calls.push_back({8, 1, false});
    for (const Call& c : calls) {
      // The frame is larger than any of these calls asks for, so a stray write falls inside the
      // buffers and changes the 0x5A fill.
      Yv12Frame f(16, 2, 16, s.bytes, 0, 0, 0, false, false);
      for (Plane* p : {&f.y, &f.u, &f.v}) std::memset(p->buffer.data(), 0x5A, p->buffer.size());
      // Called directly, because Convert can pass neither a null plane nor sizes that differ from
      // the frame's.
      s.fn(f.packed.base(), f.packed.stride, f.y.base(), c.nullPlane ? nullptr : f.u.base(), f.v.base(),
           f.y.stride, f.u.stride, c.width, c.height, 0);
      for (Plane* p : {&f.y, &f.u, &f.v}) {
        const std::vector<uint8_t> want(p->buffer.size(), 0x5A);
        EXPECT_TRUE(SameBytes(want.data(), p->buffer.data(), want.size()))
            << s.name << " " << c.width << "x" << c.height << (c.nullPlane ? " null U" : "");
      }
    }
  }
}

// An odd height converts the last row with itself as its pair partner and
// touches nothing past the frame (chroma rows: (height + 1) / 2).
TEST(RgbToYv12, OddHeightPairsTheLastRowWithItself) {
  Rng rng(TestSeed() + 2);
  for (const auto& s : RgbSources()) {
    for (bool flip : {false, true}) {
      // Five rows give three chroma rows. The last one pairs row 4 with itself, which under flip
      // is stored row 0; the model does this by limiting the second row to height - 1.
      Yv12Frame f(18, 5, Processed(s, 18), s.bytes, 0, 0, 0, false, false);
      FillPattern(rng, f.packed.buffer.data(), f.packed.buffer.size());
      Convert(s, f, flip);
      const Yv12Expect e = ModelConvert(s, f, flip);
      EXPECT_TRUE(SameBytes(e.y, PlaneRows(f.y), f.pw)) << s.name;
      EXPECT_TRUE(SameBytes(e.u, PlaneRows(f.u), f.pw / 2)) << s.name;
      for (Plane* p : {&f.packed, &f.y, &f.u, &f.v}) EXPECT_TRUE(p->buffer.CanariesIntact()) << s.name;
    }
  }
}

TEST(RgbToYv12, VectorImplementationsMatchTheScalarModel) {
  for (const auto& s : RgbSources()) {
    CheckOptions options;
    options.trials = 30;
    options.maxWidth = 100;
    // The checker supplies the random source and the size, and compares the bytes returned from
    // here.
    ExpectImplementationsAgree(s.name, options, [&](Rng& rng, int width, int height, uint32_t) {
      const bool flip = rng.Coin();
      Yv12Frame f(width, height, Processed(s, width), s.bytes, rng.Uniform(0, 40), rng.Uniform(0, 40),
                  rng.Uniform(0, 9), rng.Coin(), rng.Coin(), rng.Uniform(0, 15));
      FillPattern(rng, f.packed.buffer.data(), f.packed.buffer.size());
      // The outputs start from generated bytes, so the gaps between rows have contents that can be
      // compared as well.
      for (Plane* p : {&f.y, &f.u, &f.v}) FillPattern(rng, p->buffer.data(), p->buffer.size());
      Convert(s, f, flip);
      std::vector<uint8_t> out;
      for (Plane* p : {&f.y, &f.u, &f.v}) {
        EXPECT_TRUE(p->buffer.CanariesIntact()) << s.name;
        // Takes the whole buffer, not PlaneRows, so a write into the stride padding also shows as
        // a difference.
        out.insert(out.end(), p->buffer.data(), p->buffer.data() + p->buffer.size());
      }
      return out;
    });
  }
}

}  // namespace
}  // namespace lumoconv2::test
