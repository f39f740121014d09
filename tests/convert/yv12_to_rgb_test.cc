// YV12 -> packed RGB: exact values of both methods, the error carry, processed
// widths, flip, argument limits, and agreement of every implementation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "convert/yuv_frames.h"
#include "lumoconv2/convert.h"
#include "support/compare.h"
#include "common/cpu.h"
#include "support/impl_checker.h"

namespace lumoconv2::test {
namespace {

using Yv12ToPackedFn = void (*)(uint8_t*, int32_t, const uint8_t*, const uint8_t*, const uint8_t*,
                                int32_t, int32_t, int32_t, int32_t, int32_t);

// Chooses the arithmetic in Model. kFixed uses the formulas divided by 64 and kTable those divided
// by 8192; both carry methods start from the kTable values, then add the error carry and pack a
// 5-5-5 or 5-6-5 word.
enum class Method { kFixed, kTable, kCarry555, kCarry565 };

// Describes one function under test. Model and the tests take the pixel size, byte order and
// rounding from here, so a new function mostly needs a new entry.
struct Case {
  const char* name;
  Yv12ToPackedFn fn;
  Method method;
  int bytes;          // per pixel
  bool width16;       // processed width rounded to 16 (else to 2)
  const char* order;  // memory order of the bytes, A = the constant byte
  // Value expected at the A position of order. RGB24 has no such position, so its 0 goes unused.
  int fourth;
};

// The order matters: the carry tests take RGB555 as kCases[5] and RGB565 as kCases[6], so entries
// inserted before them shift those indices.
const Case kCases[] = {
    {"YV12ToRGB32", YV12ToRGB32, Method::kFixed, 4, true, "BGRA", 0},
    {"YV12ToRGB24", YV12ToRGB24, Method::kFixed, 3, true, "BGR", 0},
    {"YV12ToABGR", YV12ToABGR, Method::kTable, 4, false, "ABGR", 255},
    {"YV12ToARGB", YV12ToARGB, Method::kTable, 4, false, "ARGB", 255},
    {"YV12ToRGBA", YV12ToRGBA, Method::kTable, 4, false, "RGBA", 255},
    {"YV12ToRGB555", YV12ToRGB555, Method::kCarry555, 2, false, "", 0},
    {"YV12ToRGB565", YV12ToRGB565, Method::kCarry565, 2, false, "", 0},
};

// Width 20 becomes 32 for the width16 functions and stays 20 for the others; width 7 becomes 16 or
// 8. Planes and destinations must be at least this wide.
int Processed(const Case& c, int width) { return c.width16 ? RoundUp16(width) : RoundUp2(width); }

// ---- Independent model, written from the formulas with explicit floor division.

int FloorDiv(int a, int d) { return a >= 0 ? a / d : -((-a + d - 1) / d); }
int Clamp(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Holds the results before clamping, so a channel may be negative or above 255. The carry needs
// these raw values.
struct Rgb {
  int r, g, b;
};

// Y 235 with neutral chroma gives 74 * 219 / 64 = 253, so nominal white stays short of 255. Sums
// are floored, not truncated: Y 0 gives -1184 / 64 = -18.5, which becomes -19.
Rgb FixedModel(int y, int u, int v) {
  const int yc = y - 16, uc = u - 128, vc = v - 128;
  return {FloorDiv(74 * yc + 102 * vc, 64), FloorDiv(74 * yc - 25 * uc - 52 * vc, 64),
          FloorDiv(74 * yc + 129 * uc, 64)};
}

// Finer factors than FixedModel, so results can differ by one: Y 235 gives 9535 * 219 / 8192 = 254
// here and 253 there.
Rgb TableModel(int y, int u, int v) {
  const int yc = y - 16, uc = u - 128, vc = v - 128;
  return {FloorDiv(9535 * yc + 13074 * vc, 8192), FloorDiv(9535 * yc - 3203 * uc - 6660 * vc, 8192),
          FloorDiv(9535 * yc + 16531 * uc, 8192)};
}

// Expected destination rows (stored order, rows of count * bytes, no gaps).
std::vector<uint8_t> Model(const Case& c, Yv12Planes& p, int count, int height, bool flip) {
  // count must be the processed width and p at least that wide. Rows are packed without gaps to
  // match StridedImage::Rows, which leaves gaps out too.
  const int rowBytes = count * c.bytes;
  std::vector<uint8_t> out(std::size_t(rowBytes) * height);
  for (int r = 0; r < height; ++r) {
    // Flip moves the destination row and leaves the source order alone: at height 4, source row 0
    // lands in stored row 3.
    uint8_t* dst = out.data() + std::size_t(flip ? height - 1 - r : r) * rowBytes;
    const uint8_t* y = p.y.row(r);
    // Two luma rows share a chroma row. At an odd height the last luma row has one to itself, for
    // example row 4 of 5 uses chroma row 2.
    const uint8_t* u = p.u.row(r / 2);
    const uint8_t* v = p.v.row(r / 2);
    // Declared inside the row loop so that each row starts without a carry.
    int carryB = 0, carryG = 0, carryR = 0;
    for (int x = 0; x < count; ++x) {
      const Rgb px = c.method == Method::kFixed ? FixedModel(y[x], u[x / 2], v[x / 2])
                                                : TableModel(y[x], u[x / 2], v[x / 2]);
      if (c.method == Method::kFixed || c.method == Method::kTable) {
        for (int k = 0; c.order[k]; ++k) {
          const char ch = c.order[k];
          dst[x * c.bytes + k] = uint8_t(ch == 'B' ? Clamp(px.b) : ch == 'G' ? Clamp(px.g)
                                         : ch == 'R' ? Clamp(px.r) : c.fourth);
        }
        continue;
      }
      // Adds the low three bits of the previous pixel's sum, separately per channel. Green uses
      // the same three bits in 565, although its field drops just two. On a negative sum the mask
      // still gives 0 to 7: -19 & 7 is 5.
      const int b = px.b + (carryB & 7), g = px.g + (carryG & 7), rr = px.r + (carryR & 7);
      // Keeps the sum that already includes the old carry, and keeps it unclamped; storing the
      // clamped value would make the carry 0 for negative channels and 7 above 255.
      carryB = b;
      carryG = g;
      carryR = rr;
      // Clamping comes before the shifts, because a negative or oversized channel would spill into
      // the neighbouring fields. In 555, bit 15 stays 0.
      const unsigned word = c.method == Method::kCarry555
                                ? (Clamp(rr) >> 3) << 10 | (Clamp(g) >> 3) << 5 | Clamp(b) >> 3
                                : (Clamp(rr) >> 3) << 11 | (Clamp(g) >> 2) << 5 | Clamp(b) >> 3;
      // Low byte first, independent of the host's byte order.
      dst[2 * x] = uint8_t(word);
      dst[2 * x + 1] = uint8_t(word >> 8);
    }
  }
  return out;
}

// Passes the requested width, not the processed one, so the function has to do its own rounding.
// The U stride serves for V as well; Yv12Planes builds both planes with the same one.
void Convert(const Case& c, StridedImage& dst, Yv12Planes& p, int width, int height, bool flip) {
  c.fn(dst.base(), dst.stride(), p.y.base(), p.u.base(), p.v.base(), p.y.stride(), p.u.stride(),
       width, height, flip ? 1 : 0);
}

// Uniform planes of one Y, U, V for width x height.
struct Uniform {
  // count is the processed width, which is even, so the strides count and count / 2 leave no gaps.
  Uniform(int count, int height, int y, int u, int v)
      : planes(count, height, count, count / 2) {
    planes.y.FillValue(uint8_t(y));
    planes.u.FillValue(uint8_t(u));
    planes.v.FillValue(uint8_t(v));
  }
  Yv12Planes planes;
};

// ---- Values of both methods on uniform frames.

TEST(YV12ToRGB, UniformColoursPerMethod) {
  struct Colour {
    int y, u, v;
    Rgb fixed, table;
  };
  const Colour colours[] = {
      {16, 128, 128, {0, 0, 0}, {0, 0, 0}},           {235, 128, 128, {253, 253, 253}, {254, 254, 254}},
      {255, 128, 128, {255, 255, 255}, {255, 255, 255}}, {0, 128, 128, {0, 0, 0}, {0, 0, 0}},
      {128, 128, 128, {129, 129, 129}, {130, 130, 130}}, {81, 90, 240, {253, 0, 0}, {254, 0, 0}},
  };
  for (const Case& c : kCases) {
    // The 16-bit formats change from pixel to pixel through the carry, so one expected colour per
    // frame cannot describe them.
    if (c.bytes == 2) continue;
    for (const Colour& col : colours) {
      // The functions get width 4, but the width16 ones produce 16 columns, and the loops below
      // check those as well.
      const int width = 4, height = 2, count = Processed(c, width);
      Uniform in(count, height, col.y, col.u, col.v);
      StridedImage dst(count * c.bytes, height, count * c.bytes);
      Convert(c, dst, in.planes, width, height, false);
      // The table holds clamped results. For Y 81, U 90, V 240 the fixed formulas give 253, -1,
      // -2, listed as 253, 0, 0.
      const Rgb want = c.method == Method::kFixed ? col.fixed : col.table;
      for (int r = 0; r < height; ++r)
        for (int x = 0; x < count; ++x)
          for (int k = 0; c.order[k]; ++k) {
            const char ch = c.order[k];
            const int expected = ch == 'B' ? want.b : ch == 'G' ? want.g : ch == 'R' ? want.r : c.fourth;
            ASSERT_EQ(dst.row(r)[x * c.bytes + k], expected)
                << c.name << " Y" << col.y << " U" << col.u << " V" << col.v << " row " << r
                << " x " << x << " byte " << k;
          }
    }
  }
}

// ---- Error carry.

struct Fields {
  // Raw field values, not widened to 8 bits: green runs to 63 in 565 and the rest to 31.
  int r, g, b;
};
Fields Unpack(const uint8_t* p, bool is565) {
  const int w = p[0] | p[1] << 8;
  if (is565) return {w >> 11, (w >> 5) & 63, w & 31};
  // RGB555 output must leave the top bit clear. The check sits here so that each unpacked 555
  // pixel gets it.
  EXPECT_EQ(w & 0x8000, 0);
  return {(w >> 10) & 31, (w >> 5) & 31, w & 31};
}

TEST(YV12ToRGB, CarryAlternatesAcrossEachRow) {
  // Y 102: every channel 100 before the carry; 100, 104, 100, 104 ... -> fields 12, 13, ...
  for (const bool is565 : {false, true}) {
    const Case& c = kCases[is565 ? 6 : 5];
    // Width 11 is processed as 12, so the pattern must also continue into the added column.
    const int width = 11, height = 4, count = RoundUp2(width);
    Uniform in(count, height, 102, 128, 128);
    StridedImage dst(count * 2, height, count * 2);
    Convert(c, dst, in.planes, width, height, false);
    for (int r = 0; r < height; ++r)
      for (int x = 0; x < count; ++x) {
        const Fields f = Unpack(dst.row(r) + 2 * x, is565);
        // Even pixels hold 100 and pass on 100 & 7 = 4; odd pixels hold 104 and pass on 0, so the
        // pattern repeats every two pixels. Green in 565 shows it as 100 >> 2 = 25 and 104 >> 2 =
        // 26.
        const int odd = x & 1;
        EXPECT_EQ(f.r, 12 + odd) << c.name << " row " << r << " x " << x;
        EXPECT_EQ(f.b, 12 + odd) << c.name << " row " << r << " x " << x;
        EXPECT_EQ(f.g, is565 ? 25 + odd : 12 + odd) << c.name << " row " << r << " x " << x;
      }
  }
}

TEST(YV12ToRGB, CarryStartsAtZeroInEveryRow) {
  // Rows of Y 102, 101: values 100 then 98; the second pixel is 98 + 4 = 102,
  // leaving a carry of 6. A carry running on into the next row would turn
  // that row's first pixel into 106 (field 13) instead of 100 (field 12).
  for (const bool is565 : {false, true}) {
    const Case& c = kCases[is565 ? 6 : 5];
    const int width = 2, height = 5;
    // Two pixels per row need one chroma byte, hence the stride of 1; five rows need three chroma
    // rows.
    Yv12Planes p(width, height, width, 1);
    for (int r = 0; r < height; ++r) {
      p.y.row(r)[0] = 102;
      p.y.row(r)[1] = 101;
    }
    p.u.FillValue(128);
    p.v.FillValue(128);
    StridedImage dst(4, height, 4);
    Convert(c, dst, p, width, height, false);
    for (int r = 0; r < height; ++r) {
      // This is the check that catches a carry leaking between rows, from row 1 onwards; row 0
      // would pass either way.
      EXPECT_EQ(Unpack(dst.row(r), is565).r, 12) << c.name << " row " << r;
      EXPECT_EQ(Unpack(dst.row(r) + 2, is565).r, 12) << c.name << " row " << r;  // 102 >> 3
    }
  }
}

TEST(YV12ToRGB, CarryUsesLowBitsOfNegativeValues) {
  // Y 0, U 128, V 255: R' = (-16 * 9535 + 127 * 13074) >> 13 = 184, B' = -19, G' = -122.
  // B: -19 (clamped 0), carry -19 & 7 = 5; then -19 + 5 = -14, carry 2; -17, carry 7 ...
  const Case& c = kCases[5];
  const int count = 8;
  Uniform in(count, 2, 0, 128, 255);
  StridedImage dst(count * 2, 2, count * 2);
  Convert(c, dst, in.planes, count, 2, false);
  Yv12Planes& p = in.planes;
  // Blue peaks at -19 + 7 = -12 and green at -122 + 7 = -115, so both fields stay 0 whatever the
  // carry. Red alone shapes the word, 23 << 10.
  const std::vector<uint8_t> want = Model(c, p, count, 2, false);
  EXPECT_TRUE(SameBytes(want, dst.Rows(), count * 2, 2));
  // Red 184 + carries 0, 0 (184 & 7), ...: all fields 23.
  for (int x = 0; x < count; ++x) EXPECT_EQ(Unpack(dst.row(0) + 2 * x, false).r, 23);
}

// ---- Processed widths, flip, argument limits.

TEST(YV12ToRGB, ProcessedWidthIsWrittenAndNothingMore) {
  // RGB24 at width 20 writes 32 pixels (96 bytes); ABGR at width 7 writes 8 pixels.
  for (const Case& c : kCases) {
    for (const int width : {7, 20}) {
      // Leaves 16 pixels of room to the right, so an overrun lands in checkable bytes of the same
      // row.
      const int count = Processed(c, width), height = 2, rowBytes = (count + 16) * c.bytes;
      // The source planes are widened by the same 16 pixels, and their strides follow.
      Uniform in(count + 16, height, 16, 128, 128);  // black: no byte is the canary
      StridedImage dst(rowBytes, height, rowBytes);
      for (int r = 0; r < height; ++r) std::memset(dst.row(r), 0xA5, rowBytes);
      Convert(c, dst, in.planes, width, height, false);
      for (int r = 0; r < height; ++r) {
        // Counts the bytes from the row start up to the first 0xA5. Black output consists of 0
        // and, for some formats, 255, so the count stops exactly where writing stopped.
        int written = 0;
        while (written < rowBytes && dst.row(r)[written] != 0xA5) ++written;
        EXPECT_EQ(written, count * c.bytes) << c.name << " width " << width;
        // Looks at the rest of the row too, since a write that left a gap first would not change
        // the count.
        for (int x = written; x < rowBytes; ++x) ASSERT_EQ(dst.row(r)[x], 0xA5) << c.name;
      }
    }
  }
  // Pins the two sizes quoted above the test.
  EXPECT_EQ(RoundUp16(20) * 3, 96);
  EXPECT_EQ(RoundUp2(7), 8);
}

TEST(YV12ToRGB, FlipWritesTheLastYRowFirst) {
  for (const Case& c : kCases) {
    const int width = 16, height = 4;
    Yv12Planes p(width, height, width, width / 2);
    // Rows get 40, 90, 140 and 190, all different, so a wrong row order cannot pass. Chroma is
    // uniform and plays no part here.
    for (int r = 0; r < height; ++r) std::memset(p.y.row(r), 40 + 50 * r, width);
    p.u.FillValue(128);
    p.v.FillValue(128);
    StridedImage flipped(width * c.bytes, height, width * c.bytes), plain = flipped;
    Convert(c, flipped, p, width, height, true);
    Convert(c, plain, p, width, height, false);
    for (int r = 0; r < height; ++r)
      EXPECT_TRUE(SameBytes(plain.row(height - 1 - r), flipped.row(r), width * c.bytes))
          << c.name << " stored row " << r;
  }
}

TEST(YV12ToRGB, RefusedArgumentsWriteNothing) {
  for (const Case& c : kCases) {
    const int count = 32;
    // Black input would write 0 or 255, so an accepted call is sure to disturb the 0xA5 fill.
    Uniform in(count, 4, 16, 128, 128);
    Yv12Planes& p = in.planes;
    StridedImage dst(count * c.bytes, 4, count * c.bytes);
    dst.FillValue(0xA5);
    const std::vector<uint8_t> before = dst.AllBytes();
    const int32_t s = dst.stride();
    // The four pointers are made null one at a time with a size of 8x4 that is otherwise
    // acceptable, so each check is tested alone. Zero and negative sizes follow with valid
    // pointers.
    c.fn(nullptr, s, p.y.base(), p.u.base(), p.v.base(), count, count / 2, 8, 4, 0);
    c.fn(dst.base(), s, nullptr, p.u.base(), p.v.base(), count, count / 2, 8, 4, 0);
    c.fn(dst.base(), s, p.y.base(), nullptr, p.v.base(), count, count / 2, 8, 4, 0);
    c.fn(dst.base(), s, p.y.base(), p.u.base(), nullptr, count, count / 2, 8, 4, 0);
    c.fn(dst.base(), s, p.y.base(), p.u.base(), p.v.base(), count, count / 2, 0, 4, 0);
    c.fn(dst.base(), s, p.y.base(), p.u.base(), p.v.base(), count, count / 2, -5, 4, 0);
    c.fn(dst.base(), s, p.y.base(), p.u.base(), p.v.base(), count, count / 2, 8, 0, 0);
    c.fn(dst.base(), s, p.y.base(), p.u.base(), p.v.base(), count, count / 2, 8, -2, 0);
    // Height 1 is refused by the width16 functions alone; for the others it is a normal size that
    // the random test draws.
    if (c.width16) c.fn(dst.base(), s, p.y.base(), p.u.base(), p.v.base(), count, count / 2, 8, 1, 0);
    EXPECT_TRUE(SameBytes(before, dst.AllBytes())) << c.name;
  }
}

// ---- Random frames against the model: sizes, strides of both signs, flip, odd heights.

TEST(YV12ToRGB, RandomFramesMatchTheModel) {
  Rng rng(TestSeed());
  for (const Case& c : kCases) {
    for (int trial = 0; trial < 30; ++trial) {
      // Starts at height 2 for the width16 functions, which write nothing at height 1 and could
      // not match the model.
      const int width = rng.Uniform(1, 70), height = rng.Uniform(c.width16 ? 2 : 1, 9);
      const bool flip = rng.Coin();
      const int count = Processed(c, width);
      Yv12Planes p(rng, count, height);
      p.Fill(rng);
      // The destination stride is drawn independently of the plane strides, so signs and padding
      // mix freely.
      StridedImage dst(count * c.bytes, height, RandomStride(rng, count * c.bytes));
      dst.FillValue(0xA5);
      Convert(c, dst, p, width, height, flip);
      ASSERT_TRUE(SameBytes(Model(c, p, count, height, flip), dst.Rows(), count * c.bytes, c.bytes))
          << c.name << " " << width << "x" << height << (flip ? " flipped" : "")
          << " strides " << dst.stride() << " " << p.y.stride() << " " << p.u.stride();
      ASSERT_TRUE(dst.CanariesIntact()) << c.name;
    }
  }
}

// Every (U, V) pair once, with luma varying over all values: the vector
// implementations split the exact sums into 16-bit parts, so sweep them all.
TEST(YV12ToRGB, EveryChromaPairMatchesTheModel) {
  // Halving 512 gives 256 chroma columns and 256 chroma rows, one for each byte value: 256 * 256 =
  // 65536 pairs.
  const int width = 512, height = 512;
  Yv12Planes p(width, height, width, width / 2);
  // The sum wraps modulo 256: x 100, r 10 gives 700 + 130 + 3 = 833, stored as 65.
  for (int r = 0; r < height; ++r)
    for (int x = 0; x < width; ++x) p.y.row(r)[x] = uint8_t(x * 7 + r * 13 + (x >> 5));
  for (int k = 0; k < height / 2; ++k)
    for (int j = 0; j < width / 2; ++j) {
      p.u.row(k)[j] = uint8_t(j);
      p.v.row(k)[j] = uint8_t(k);
    }
  for (const Case& c : kCases) {
    // Computed once per format, since the model does not depend on the selected implementation.
    const std::vector<uint8_t> want = Model(c, p, width, height, false);
    for (const Implementation& impl : MachineImplementations()) {
      // The mask is process-wide state as far as this test is concerned: it stays set for the
      // calls that follow until it is changed again.
      SetImplementationMask(impl.mask);
      StridedImage dst(width * c.bytes, height, width * c.bytes);
      Convert(c, dst, p, width, height, false);
      // EXPECT rather than ASSERT, because a fatal failure would return from the test before the
      // mask is put back below.
      EXPECT_TRUE(SameBytes(want, dst.Rows(), width * c.bytes, c.bytes)) << c.name << " " << impl.name;
    }
    // Puts back the suite's own limit so that later formats and tests do not inherit the last
    // mask.
    SetImplementationMask(SuiteImplementationLimit());
  }
}

// ---- Every implementation gives the scalar model's bytes.

TEST(YV12ToRGB, ImplementationsAgree) {
  for (const Case& c : kCases) {
    CheckOptions options;
    options.trials = 30;
    options.maxWidth = 100;
    ExpectImplementationsAgree(
        c.name, options,
        [&](Rng& rng, int width, int height, uint32_t) {
          // The checker chooses the requested width; the buffers still have to hold the processed
          // one.
          const int count = Processed(c, width);
          Yv12Planes p(rng, count, height);
          p.Fill(rng);
          StridedImage dst(count * c.bytes, height, RandomStride(rng, count * c.bytes));
          // A fixed fill gives the gaps between rows known contents, which matters because they
          // are returned as well.
          dst.FillValue(0xA5);
          Convert(c, dst, p, width, height, rng.Coin());
          // Returns gaps and rows together, so implementations must agree on the bytes they leave
          // untouched, not just on the pixels.
          return dst.AllBytes();
        });
  }
}

}  // namespace
}  // namespace lumoconv2::test
