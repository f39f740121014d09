/*
 * Scans the padding before the region, then the padding after it, and reports the changed byte
 * with the lowest address.
 */
#include "support/guarded_buffer.h"

namespace lumoconv2::test {

::testing::AssertionResult GuardedBuffer::CanariesIntact() const {
  const std::size_t front = kPad + offset_;
  for (std::size_t i = 0; i < front; ++i) {
    if (bytes_[i] != kCanary)
      return ::testing::AssertionFailure() << "write " << (front - i) << " bytes before the buffer";
  }
  // The distance counts from 0: a write to the first byte after the region reads as 0 bytes past.
  for (std::size_t i = front + size_; i < bytes_.size(); ++i) {
    if (bytes_[i] != kCanary)
      return ::testing::AssertionFailure()
             << "write " << (i - front - size_) << " bytes past the end of a " << size_ << "-byte buffer";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace lumoconv2::test
