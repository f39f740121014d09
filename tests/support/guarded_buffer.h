// A byte buffer with canary padding on both sides, to catch writes outside the
// region a function was given. Reads outside are caught by running under ASan:
// the allocation holds exactly padding + size + padding bytes.
#ifndef LUMOCONV2_TESTS_SUPPORT_GUARDED_BUFFER_H
#define LUMOCONV2_TESTS_SUPPORT_GUARDED_BUFFER_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumoconv2::test {

class GuardedBuffer {
 public:
  static constexpr std::size_t kPad = 64;
  static constexpr uint8_t kCanary = 0xA5;

  // `offset` (0..15) misaligns data() on purpose.
  explicit GuardedBuffer(std::size_t size, std::size_t offset = 0)
      : size_(size), offset_(offset), bytes_(kPad + offset + size + kPad, kCanary) {}

  uint8_t* data() { return bytes_.data() + kPad + offset_; }
  const uint8_t* data() const { return bytes_.data() + kPad + offset_; }
  std::size_t size() const { return size_; }

  // Fails the test if any canary byte changed.
  ::testing::AssertionResult CanariesIntact() const;

 private:
  std::size_t size_;
  std::size_t offset_;
  std::vector<uint8_t> bytes_;
};

}  // namespace lumoconv2::test

#endif
