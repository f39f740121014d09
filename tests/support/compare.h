// Byte-for-byte comparison that names the first difference.
#ifndef LUMOCONV2_TESTS_SUPPORT_COMPARE_H
#define LUMOCONV2_TESTS_SUPPORT_COMPARE_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumoconv2::test {

// Compares n bytes. With rowBytes > 0 the position is also given as
// (row, byte in row); with pixelBytes > 0 as (x, channel) within the row.
::testing::AssertionResult SameBytes(const uint8_t* expected, const uint8_t* actual, std::size_t n,
                                     std::size_t rowBytes = 0, std::size_t pixelBytes = 0);

inline ::testing::AssertionResult SameBytes(const std::vector<uint8_t>& expected,
                                            const std::vector<uint8_t>& actual,
                                            std::size_t rowBytes = 0, std::size_t pixelBytes = 0) {
  if (expected.size() != actual.size())
    return ::testing::AssertionFailure()
           << "sizes differ: " << expected.size() << " vs " << actual.size();
  return SameBytes(expected.data(), actual.data(), expected.size(), rowBytes, pixelBytes);
}

}  // namespace lumoconv2::test

#endif
