// Memory placed against inaccessible pages, so that any access past either end
// of a region faults at once (reads included, which canaries cannot show).
#ifndef LUMOCONV2_TESTS_SUPPORT_PAGE_GUARD_H
#define LUMOCONV2_TESTS_SUPPORT_PAGE_GUARD_H

#include <cstddef>
#include <cstdint>

namespace lumoconv2::test {

class PageGuardedBuffer {
 public:
  enum class Tight { kEnd, kStart };  // which end of the region touches its guard page

  PageGuardedBuffer(std::size_t size, Tight tight);
  ~PageGuardedBuffer();
  PageGuardedBuffer(const PageGuardedBuffer&) = delete;
  PageGuardedBuffer& operator=(const PageGuardedBuffer&) = delete;

  // Whether guard pages exist on this platform (Linux and other POSIX systems).
  static bool Available();

  uint8_t* data() { return data_; }
  std::size_t size() const { return size_; }

 private:
  uint8_t* base_ = nullptr;
  std::size_t mapped_ = 0;
  uint8_t* data_ = nullptr;
  std::size_t size_;
};

}  // namespace lumoconv2::test

#endif
