// A 256 x 256 RGB32 frame and mask holding every (frame byte, mask byte) pair
// once per channel: pixel p has x = p >> 8, m = p & 255 in channel 0, the roles
// swapped in channel 1, and a scrambled pair in channel 2 (channel 3: x = p &
// 255, m = p >> 8).
#ifndef LUMOCONV2_TESTS_SUPPORT_BYTE_PAIRS_H
#define LUMOCONV2_TESTS_SUPPORT_BYTE_PAIRS_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "support/impl_checker.h"

namespace lumoconv2::test {

struct AllPairs {
  static constexpr int kSide = 256;
  std::vector<uint8_t> frame = std::vector<uint8_t>(65536 * 4), mask = std::vector<uint8_t>(65536 * 4);
  AllPairs() {
    for (int p = 0; p < 65536; ++p) {
      const int hi = p >> 8, lo = p & 255;
      const uint8_t x[4] = {uint8_t(hi), uint8_t(lo), uint8_t(hi ^ lo), uint8_t(lo)};
      const uint8_t m[4] = {uint8_t(lo), uint8_t(hi), uint8_t(lo), uint8_t(hi)};
      std::memcpy(&frame[p * 4], x, 4);
      std::memcpy(&mask[p * 4], m, 4);
    }
  }
  // Options for the implementation checker that run one frame of this size.
  static CheckOptions OneFrame() {
    CheckOptions options;
    options.trials = 1;
    options.sweepWidths = {};
    options.minWidth = options.maxWidth = options.minHeight = options.maxHeight = kSide;
    return options;
  }
};

}  // namespace lumoconv2::test

#endif
