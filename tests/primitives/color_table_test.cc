// Colour tables: builder samples, both apply modes, brightness and contrast.
#include "primitives/color_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "support/guarded_buffer.h"

namespace lumoconv2 {
namespace {

// Initialised by position as {block, channel, input, expected}: {64, 1, 192, 132} reads entry 192
// of the green table in the last segment.
struct TableSample {
  int block;    // 0 base, 1 + n segment n
  int channel;  // 0 B, 1 G, 2 R
  int input;
  int expected;
};

struct BuildCase {
  int brightness, contrast, tint, saturation;
  std::vector<TableSample> samples;
};

// Each block holds three 256-byte tables in B, G, R order, so block 64, channel 1, input 192 is
// byte 64 * 768 + 256 + 192 = 49600.
uint8_t At(const ColorTable& t, const TableSample& s) {
  return t.bytes[ColorTable::kBlockBytes * s.block + 256 * s.channel + s.input];
}

TEST(ColorTables, BuildSamples) {
  std::vector<BuildCase> cases = {
      // 45 degrees with pi as 3.14159 is a slope just below 1: values above 128 drop one step.
      {0, 0, 0, 99, {{0, 2, 128, 128}, {0, 2, 129, 128}, {0, 1, 200, 199}, {0, 0, 255, 254},
                     {1, 0, 64, 125}, {1, 2, 128, 251}, {64, 0, 128, 8}, {64, 1, 192, 132}}},
      {10, 10, 0, 10, {{0, 2, 0, 21}, {0, 1, 64, 87}, {0, 0, 103, 128}, {0, 2, 128, 153}, {0, 2, 200, 228},
                       {0, 0, 230, 255}, {0, 1, 255, 255}, {33, 0, 128, 153}, {33, 0, 64, 85}}},
      {5, 20, 0, 0, {{0, 2, 0, 0}, {0, 2, 1, 0}, {0, 0, 64, 70}, {0, 1, 128, 141}, {0, 2, 200, 221},
                     {0, 0, 230, 254}, {0, 1, 231, 255}, {0, 2, 255, 255}}},
      // tint 10: red - 40, green + 19, blue - 17; tint -10 the other way round
      {0, 0, 10, 0, {{0, 2, 100, 60}, {0, 1, 100, 119}, {0, 0, 100, 83}, {0, 2, 20, 0}, {0, 1, 250, 255}}},
      {0, 0, -10, 0, {{0, 2, 100, 140}, {0, 1, 100, 81}, {0, 0, 100, 117}}},
  };
  for (const BuildCase& c : cases) {
    auto table = std::make_unique<ColorTable>();
    // A fill value that marks the bytes the builder does not write; the saturation check below
    // depends on it.
    std::memset(table->bytes, 0xAB, sizeof table->bytes);
    BuildColorTable(table.get(), c.brightness, c.contrast, c.tint, c.saturation);
    for (const TableSample& s : c.samples)
      EXPECT_EQ(At(*table, s), s.expected) << "settings " << c.brightness << "," << c.contrast << "," << c.tint << ","
                                           << c.saturation << " block " << s.block << " ch " << s.channel << " in "
                                           << s.input;
    // Only tint separates the channels, so without it all three base tables must be equal.
    if (c.tint == 0)
      for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(table->bytes[i], table->bytes[512 + i]);
        EXPECT_EQ(table->bytes[256 + i], table->bytes[512 + i]);
      }
    // At saturation 0 only the base block is built, and the segments keep whatever the memory held
    // before. Such a table must be applied with saturation 0 as well.
    if (c.saturation == 0) {
      for (std::size_t i = ColorTable::kBlockBytes; i < ColorTable::kBytes; ++i)
        ASSERT_EQ(table->bytes[i], 0xAB) << "segment byte " << i << " was written";
    }
  }
  // Identity up to 128 with the 45-degree slope.
  auto t = std::make_unique<ColorTable>();
  BuildColorTable(t.get(), 0, 0, 0, 99);
  // The slope just below 1 shows only above 128: inputs up to 128 map to themselves, while 129
  // already gives 128.
  for (int i = 0; i <= 128; ++i) EXPECT_EQ(t->bytes[512 + i], i);
}

// Positive settings add 44 * setting / 240 whole degrees to 45, so neighbouring settings can share
// a slope: 0 and 5 both stay at 45 degrees. Negative ones fall faster, to 23 degrees at -50 and 1
// degree at -100.
TEST(ColorTables, SlopeAngles) {
  // Each setting's slope equals the slope of another setting with the same angle and differs from the next angle.
  EXPECT_EQ(ColorSlope(0), ColorSlope(5));
  EXPECT_LT(ColorSlope(0), 1.0);
  EXPECT_GT(ColorSlope(0), 0.9999);
  EXPECT_NE(ColorSlope(5), ColorSlope(6));  // 44 * 6 / 240 = 1 -> 46 degrees
  EXPECT_EQ(ColorSlope(10), ColorSlope(6));
  // 44 * 99 / 240 truncates to 18, and 45 + 18 = 63 degrees.
  EXPECT_NEAR(ColorSlope(99), std::tan(63 * 3.14159 / 180), 1e-6);
  EXPECT_NEAR(ColorSlope(-50), std::tan(23 * 3.14159 / 180), 1e-6);
  EXPECT_NEAR(ColorSlope(-100), std::tan(1 * 3.14159 / 180), 1e-6);
  EXPECT_NEAR(ColorSlope(50), std::tan(54 * 3.14159 / 180), 1e-6);
}

TEST(ColorTables, ApplyModes) {
  auto table = std::make_unique<ColorTable>();
  // Gives each block and channel its own values, so a wrong lookup shows in the output: base
  // entries are channel * 80 + input / 4, segment entries block * 3 + channel.
  for (int block = 0; block < 65; ++block)
    for (int i = 0; i < 768; ++i)
      table->bytes[block * 768 + i] =
          static_cast<uint8_t>(block == 0 ? (i / 256) * 80 + (i % 256) / 4 : block * 3 + i / 256);
  // B, G, R, A per pixel: white, black, and (B 40, G 100, R 60): luma (40 + 200 + 60) >> 4 = 18.
  const uint8_t input[] = {255, 255, 255, 9, 0, 0, 0, 8, 40, 100, 60, 7};
  std::vector<uint8_t> frame(input, input + 12);
  ApplyColorTable(frame.data(), 3, 1, *table, 99);
  // Luma 18 selects block 1 + 18 = 19, hence 57, 58, 59. White has luma 1020 >> 4 = 63 and reads
  // block 64, black reads block 1. Byte 3 passes through.
  const uint8_t segment[] = {192, 193, 194, 9, 3, 4, 5, 8, 57, 58, 59, 7};
  EXPECT_EQ(std::vector<uint8_t>(segment, segment + 12), frame);
  // The table is applied in place, so the input has to be restored before the second mode.
  frame.assign(input, input + 12);
  ApplyColorTable(frame.data(), 3, 1, *table, 0);
  // Here each channel looks up its own base table: B 40 gives 10, G 100 gives 80 + 25 = 105, R 60
  // gives 160 + 15 = 175.
  const uint8_t perChannel[] = {63, 143, 223, 9, 0, 80, 160, 8, 10, 105, 175, 7};
  EXPECT_EQ(std::vector<uint8_t>(perChannel, perChannel + 12), frame);
}

TEST(ColorTables, BrightnessContrastSamples) {
  // Contrast first, then brightness. The expected values follow 128 + (in + brightness - 128) *
  // (100 + contrast) / 100, with the product cut toward zero and the result limited to a byte: for
  // 25, -5 and input 200, 67 * 1.25 = 83.75 gives 211.
  const int settings[][2] = {{15, -10}, {25, -5}};
  const std::vector<std::pair<int, int>> expected[] = {
      {{0, 0}, {30, 4}, {64, 43}, {128, 117}, {138, 128}, {200, 199}, {240, 245}, {255, 255}},
      {{30, 0}, {64, 42}, {128, 122}, {133, 128}, {200, 211}, {240, 255}, {255, 255}},
  };
  for (int s = 0; s < 2; ++s) {
    for (VariantLevel level : {kVariantPlain, kVariantMmx, kVariantSse2}) {
      for (const auto& [in, out] : expected[s]) {
        // Four pixels make whole groups at each level, so the results must agree without any
        // remainder.
        std::vector<uint8_t> frame(16, static_cast<uint8_t>(in));
        BrightnessContrast(level, frame.data(), settings[s][0], settings[s][1], 0, 4, 1);
        for (int i = 0; i < 16; ++i)
          EXPECT_EQ(frame[i], i % 4 == 3 ? in : out)
              << "contrast " << settings[s][0] << " input " << in << " byte " << i;
      }
    }
  }
}

TEST(ColorTables, BrightnessContrastRemainders) {
  for (VariantLevel level : {kVariantPlain, kVariantMmx, kVariantSse2}) {
    test::GuardedBuffer frame(15 * 4);
    std::memset(frame.data(), 200, 15 * 4);
    BrightnessContrast(level, frame.data(), 25, -5, 0, 5, 3);
    // Whole groups only, counted across the rows: 7 pairs for MMX and 3 groups of four for SSE2.
    const int processed = level == kVariantPlain ? 15 : level == kVariantMmx ? 14 : 12;
    for (int p = 0; p < 15; ++p) EXPECT_EQ(frame.data()[p * 4 + 1], p < processed ? 211 : 200) << "pixel " << p;
    EXPECT_TRUE(frame.CanariesIntact());
  }
}

}  // namespace
}  // namespace lumoconv2
