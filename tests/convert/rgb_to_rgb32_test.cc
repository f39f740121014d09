// Packed RGB -> RGB32: widening without low bits, the single run of the word
// formats, 24-bit rows without padding, flip, and implementations vs model.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lumoconv2/convert.h"
#include "support/compare.h"
#include "support/guarded_buffer.h"
#include "support/impl_checker.h"
#include "support/random.h"

namespace lumoconv2::test {
namespace {

using WordFn = void (*)(const uint16_t*, uint8_t*, int32_t, int32_t);

// Independent model: B, G, R, 0 from the field layout.
std::vector<uint8_t> ModelWords(bool green6, const uint8_t* words, std::size_t n) {
  // Uses division and remainder where a converter would shift and mask. green6 selects 565, which
  // also moves red up from bit 10 to bit 11.
  std::vector<uint8_t> out;
  for (std::size_t i = 0; i < n; ++i) {
    // Low byte first: bytes 00 7C give 0x7C00, whose 555 red is 31744 / 1024 = 31, widened to 248.
    const unsigned w = words[2 * i] + 256u * words[2 * i + 1];
    out.push_back(static_cast<uint8_t>((w % 32) * 8));
    out.push_back(static_cast<uint8_t>(green6 ? (w / 32 % 64) * 4 : (w / 32 % 32) * 8));
    out.push_back(static_cast<uint8_t>(green6 ? (w / 2048 % 32) * 8 : (w / 1024 % 32) * 8));
    out.push_back(0);
  }
  return out;
}

// Source rows follow each other at width * 3 bytes with no alignment to 4. Output is B, G, R in
// source order with 255 added, and flip only changes which source row is read.
std::vector<uint8_t> ModelRgb24(const uint8_t* src, int width, int height, bool flip) {
  std::vector<uint8_t> out;
  for (int row = 0; row < height; ++row) {
    const uint8_t* s = src + static_cast<std::size_t>(flip ? height - 1 - row : row) * width * 3;
    for (int x = 0; x < width; ++x) {
      out.insert(out.end(), s + 3 * x, s + 3 * x + 3);
      out.push_back(255);
    }
  }
  return out;
}

// Converts words into a guarded buffer, two bytes in to four bytes out, and returns the result.
std::vector<uint8_t> RunWords(WordFn fn, const std::vector<uint8_t>& words, int width, int height,
                              std::size_t misalign = 0) {
  // The source offset is made even because the data is read as uint16_t; the destination may be
  // odd. A misalign of 3 gives offsets 2 and 3.
  GuardedBuffer src(words.size(), misalign & ~std::size_t{1}), dst(words.size() * 2, misalign);
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!words.empty()) std::memcpy(src.data(), words.data(), words.size());
  fn(reinterpret_cast<const uint16_t*>(src.data()), dst.data(), width, height);
  EXPECT_TRUE(dst.CanariesIntact());
  return std::vector<uint8_t>(dst.data(), dst.data() + dst.size());
}

TEST(RgbToRgb32, WordFieldsWidenWithoutLowBits) {
  struct Case {
    const char* name;
    WordFn fn;
    uint16_t word;
    uint8_t b, g, r;
  };
  // The expected values leave the low bits at zero: 31 becomes 248 and a 6-bit 63 becomes 252, not
  // 255. Bit 15 of a 555 word has no effect, so 0x7FFF and 0xFFFF agree.
  const Case cases[] = {
      {"RGB555ToRGB32 white", RGB555ToRGB32, 0x7FFF, 248, 248, 248},
      {"RGB555ToRGB32 bit 15", RGB555ToRGB32, 0xFFFF, 248, 248, 248},
      {"RGB555ToRGB32 blue", RGB555ToRGB32, 0x001F, 248, 0, 0},
      {"RGB555ToRGB32 red", RGB555ToRGB32, 0x7C00, 0, 0, 248},
      {"RGB565ToRGB32 white", RGB565ToRGB32, 0xFFFF, 248, 252, 248},
      {"RGB565ToRGB32 green", RGB565ToRGB32, 0x07E0, 0, 252, 0},
      {"RGB565ToRGB32 red", RGB565ToRGB32, 0xF800, 0, 0, 248},
  };
  for (const auto& c : cases) {
    // 37 pixels: whole vector steps and a remainder.
    std::vector<uint8_t> words;
    for (int i = 0; i < 37; ++i) words.insert(words.end(), {static_cast<uint8_t>(c.word), static_cast<uint8_t>(c.word >> 8)});
    std::vector<uint8_t> want;
    for (int i = 0; i < 37; ++i) want.insert(want.end(), {c.b, c.g, c.r, 0});
    EXPECT_TRUE(SameBytes(want, RunWords(c.fn, words, 37, 1), 0, 4)) << c.name;
  }
}

TEST(RgbToRgb32, WordFormatsConvertOneRunOfWidthTimesHeight) {
  Rng rng(TestSeed());
  for (bool green6 : {false, true}) {
    const WordFn fn = green6 ? RGB565ToRGB32 : RGB555ToRGB32;
    // 3x5, 5x3, 15x1 and 1x15 all hold 15 pixels, which must come out as one run without row
    // boundaries; 33x7 gives a longer run of 231.
    for (auto [w, h] : {std::pair{3, 5}, {5, 3}, {15, 1}, {1, 15}, {33, 7}}) {
      const std::vector<uint8_t> words = RandomBytes(rng, 2u * static_cast<unsigned>(w * h));
      const std::vector<uint8_t> out = RunWords(fn, words, w, h, static_cast<std::size_t>(w * w) % 4);
      EXPECT_TRUE(SameBytes(ModelWords(green6, words.data(), words.size() / 2), out, 0, 4))
          << (green6 ? "565 " : "555 ") << w << "x" << h;
    }
    // Nothing converted for a non-positive width or height, even where their
    // product is positive.
    for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-3, 4}, {-1, -1}, {-3, -5}, {INT32_MIN, INT32_MIN}}) {
      // With no usable bytes, even a one-byte overrun lands in the guard area.
      GuardedBuffer dst(0);
      uint16_t dummy = 0x7FFF;
      fn(&dummy, dst.data(), w, h);
      EXPECT_TRUE(dst.CanariesIntact()) << w << "x" << h;
    }
  }
}

TEST(RgbToRgb32, Rgb24RowsHaveNoPaddingAndAlpha255) {
  Rng rng(TestSeed() + 1);
  // Only width 4 gives a row length divisible by 4, so a converter that assumed padded rows would
  // read the wrong pixels at the others.
  for (int width : {6, 1, 3, 4, 17, 50}) {
    for (bool flip : {false, true}) {
      const int height = 3;
      GuardedBuffer src(static_cast<std::size_t>(width) * height * 3, 1), dst(static_cast<std::size_t>(width) * height * 4);
      FillPattern(rng, src.data(), src.size());
      RGB24ToRGB32(src.data(), dst.data(), width, height, flip);
      const std::vector<uint8_t> out(dst.data(), dst.data() + dst.size());
      EXPECT_TRUE(SameBytes(ModelRgb24(src.data(), width, height, flip), out, 4u * width, 4))
          << "width " << width << (flip ? " flip" : "");
      EXPECT_TRUE(dst.CanariesIntact());
      EXPECT_TRUE(src.CanariesIntact());
    }
  }
  // Width 6: 24 bytes per row, every fourth byte 255; flip puts the last source row first.
  std::vector<uint8_t> src(6 * 2 * 3);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i);
  // The output takes 48 bytes; the 4 extra ones keep 0x11 to show a write past the end.
  std::vector<uint8_t> dst(6 * 2 * 4 + 4, 0x11);
  RGB24ToRGB32(src.data(), dst.data(), 6, 2, 1);
  EXPECT_EQ(dst[0], 18);  // source row 1 starts at byte 18
  EXPECT_EQ(dst[24], 0);  // destination row 1 = source row 0
  for (std::size_t i = 3; i < 48; i += 4) EXPECT_EQ(dst[i], 255) << i;
  EXPECT_EQ(dst[48], 0x11);
}

TEST(RgbToRgb32, DegenerateCallsWriteNothing) {
  uint8_t src[12] = {};
  for (auto [w, h] : {std::pair{0, 2}, {4, 0}, {-4, 2}}) {
    GuardedBuffer dst(0);
    RGB24ToRGB32(src, dst.data(), w, h, 0);
    EXPECT_TRUE(dst.CanariesIntact());
  }
  // The sizes are valid here and the source is null, so the 7s must survive both calls.
  GuardedBuffer dst(16);
  std::memset(dst.data(), 7, 16);
  RGB24ToRGB32(nullptr, dst.data(), 4, 1, 0);
  RGB555ToRGB32(nullptr, dst.data(), 4, 1);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(dst.data()[i], 7);
}

TEST(RgbToRgb32, VectorImplementationsMatchTheScalarModel) {
  CheckOptions options;
  options.maxWidth = 130;
  options.maxHeight = 6;
  for (int which = 0; which < 3; ++which) {
    const std::string family = which == 0 ? "RGB555ToRGB32" : which == 1 ? "RGB565ToRGB32" : "RGB24ToRGB32";
    ExpectImplementationsAgree(family, options, [&](Rng& rng, int width, int height, uint32_t) {
      const std::size_t n = static_cast<std::size_t>(width) * height;
      // The 24-bit source may start at any offset from 0 to 15; word sources get even offsets up
      // to 14 because they are read as uint16_t.
      GuardedBuffer src(n * (which == 2 ? 3 : 2), which == 2 ? rng.Uniform(0, 15) : 2 * rng.Uniform(0, 7));
      GuardedBuffer dst(n * 4, rng.Uniform(0, 15));
      FillPattern(rng, src.data(), src.size());
      if (which == 2) {
        // Only the 24-bit converter takes a flip. All random choices come from the given rng, so
        // equal generator states produce equal input.
        RGB24ToRGB32(src.data(), dst.data(), width, height, rng.Coin());
      } else {
        (which == 0 ? RGB555ToRGB32 : RGB565ToRGB32)(reinterpret_cast<const uint16_t*>(src.data()), dst.data(),
                                                     width, height);
      }
      EXPECT_TRUE(dst.CanariesIntact()) << family;
      return std::vector<uint8_t>(dst.data(), dst.data() + dst.size());
    }, 4);
  }
}

}  // namespace
}  // namespace lumoconv2::test
