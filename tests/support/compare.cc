/*
 * Compares two byte runs of equal length and, on a mismatch, reports how many bytes differ, where
 * the first one is and both values there.
 */
#include "support/compare.h"

namespace lumoconv2::test {

::testing::AssertionResult SameBytes(const uint8_t* expected, const uint8_t* actual, std::size_t n,
                                     std::size_t rowBytes, std::size_t pixelBytes) {
  std::size_t differing = 0, first = n;
  for (std::size_t i = 0; i < n; ++i) {
    if (expected[i] != actual[i]) {
      // The index never reaches n, so n marks that no difference was found yet.
      if (first == n) first = i;
      ++differing;
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure();
  failure << differing << " of " << n << " bytes differ; first at byte " << first;
  if (rowBytes > 0) {
    // With rows of 8 and pixels of 4, byte 10 is row 1, x 0, channel 2.
    const std::size_t inRow = first % rowBytes;
    failure << " (row " << first / rowBytes;
    if (pixelBytes > 0)
      failure << ", x " << inRow / pixelBytes << ", channel " << inRow % pixelBytes << ")";
    else
      failure << ", byte " << inRow << " of the row)";
  }
  failure << ": expected " << int{expected[first]} << ", got " << int{actual[first]};
  return failure;
}

}  // namespace lumoconv2::test
