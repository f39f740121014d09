/*
 * Checks three kernels that overwrite a frame in place, using a mask passed in slot 0. One table
 * of variants drives all the tests: fixed pixels with known results, pairs of frames that differ
 * only in green, and random frames compared across implementations. The expected colours are
 * shared by the variants, while the table's flag selects the expected alpha.
 */
#include "engine/tone_ramp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "support/impl_checker.h"
#include "support/random.h"

namespace lumoconv2 {
namespace {

using test::Rng;

struct Variant {
  const char* name;
  FilterKernel kernel;
  // True where the kernel sets alpha to 255, false where the frame's alpha must come through
  // unchanged.
  bool opaque;
};
const Variant kVariants[] = {{"ToneRampVariantPlain", ToneRampVariantPlain, false},
                             {"ToneRampVariantMmx", ToneRampVariantMmx, true},
                             {"ToneRampVariantSse2", ToneRampVariantSse2, true}};

// Frame pixel (B, G, R), mask (B, R) -> output (B, G, R), worked by hand from the tables.
TEST(ToneRamp, WorkedPixels) {
  struct Case {
    const char* what;
    // Mask bytes for blue and red only; the expected output must not depend on the mask's green or
    // alpha.
    uint8_t b, g, r, mb, mr;
    uint8_t outB, outG, outR;
  };
  const Case cases[] = {
      {"black mask, white frame: y = (103 * 252) >> 7 = 202", 255, 255, 255, 0, 0, 175, 222, 229},
      {"white mask, white frame: y = 255", 255, 255, 255, 255, 255, 189, 240, 245},
      {"black frame, white mask: y = 0", 0, 0, 0, 255, 255, 18, 16, 56},
      {"black frame, random mask: y = 0", 0, 0, 0, 91, 17, 18, 16, 56},
      {"green has no influence (black mask, white B/R, green 0)", 255, 0, 255, 0, 0, 175, 222, 229},
  };
  for (const Variant& v : kVariants) {
    // Nine pixels so that the vector steps and their remainder both see each case.
    for (const Case& c : cases) {
      const int n = 9;
      std::vector<uint8_t> frame(n * 4), mask(n * 4);
      for (int i = 0; i < n; ++i) {
        // Alpha 40 differs from 255, so a kept alpha and an overwritten one can be told apart.
        const uint8_t px[4] = {c.b, c.g, c.r, 40};
        const uint8_t mk[4] = {c.mb, 200, c.mr, 3};
        std::copy(px, px + 4, &frame[i * 4]);
        std::copy(mk, mk + 4, &mask[i * 4]);
      }
      // Only slot 0 is supplied, so a kernel that starts using another slot needs a real buffer
      // here.
      unsigned char* masks[4] = {mask.data(), nullptr, nullptr, nullptr};
      v.kernel(frame.data(), n, 1, masks);
      for (int i = 0; i < n; ++i) {
        const uint8_t* p = &frame[i * 4];
        EXPECT_TRUE(p[0] == c.outB && p[1] == c.outG && p[2] == c.outR && p[3] == (v.opaque ? 255 : 40))
            << v.name << ": " << c.what << " pixel " << i << " got " << int(p[0]) << "," << int(p[1]) << ","
            << int(p[2]) << "," << int(p[3]);
      }
    }
  }
}

TEST(ToneRamp, GreenChannelHasNoInfluence) {
  Rng rng(test::TestSeed());
  for (const Variant& v : kVariants) {
    const int n = 37;
    std::vector<uint8_t> frame = test::RandomBytes(rng, n * 4), mask = test::RandomBytes(rng, n * 4);
    std::vector<uint8_t> other = frame;
    // XOR with a nonzero constant changes every green byte, for example 0 to 90, while blue, red
    // and alpha stay equal.
    for (int i = 0; i < n; ++i) other[i * 4 + 1] = static_cast<uint8_t>(frame[i * 4 + 1] ^ 0x5A);
    unsigned char* masks[4] = {mask.data(), nullptr, nullptr, nullptr};
    v.kernel(frame.data(), n, 1, masks);
    v.kernel(other.data(), n, 1, masks);
    // Compares whole frames, so output green must also come out the same despite the different
    // input green.
    EXPECT_EQ(frame, other) << v.name;
  }
}

TEST(ToneRamp, ImplementationsAgree) {
  for (const Variant& v : kVariants) {
    test::ExpectImplementationsAgree(
        v.name, test::CheckOptions{},
        [&v](Rng& rng, int width, int height, uint32_t) {
          const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
          // Drawing the frame before the mask fixes which random bytes each receives for a given
          // generator state.
          std::vector<uint8_t> frame = test::RandomBytes(rng, bytes), mask = test::RandomBytes(rng, bytes);
          unsigned char* masks[4] = {mask.data(), nullptr, nullptr, nullptr};
          v.kernel(frame.data(), width, height, masks);
          return frame;
        },
        4);
  }
}

}  // namespace
}  // namespace lumoconv2
