/*
 * Maps whole pages and takes away access to the first and last, so that the region touches the
 * guard page chosen by Tight. Platforms without this get plain malloc memory, where Tight has no
 * effect.
 */
#include "support/page_guard.h"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#include <unistd.h>
#define LUMOCONV2_HAVE_GUARD_PAGES 1
#else
#include <cstdlib>
#define LUMOCONV2_HAVE_GUARD_PAGES 0
#endif

#include <new>

namespace lumoconv2::test {

bool PageGuardedBuffer::Available() { return LUMOCONV2_HAVE_GUARD_PAGES != 0; }

#if LUMOCONV2_HAVE_GUARD_PAGES

// Layout: guard page, the region rounded up to pages, guard page.
PageGuardedBuffer::PageGuardedBuffer(std::size_t size, Tight tight) : size_(size) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // With 4096-byte pages, sizes 0 and 1 both give 4096, and 4097 gives 8192.
  const std::size_t body = (size + page - 1) / page * page + (size == 0 ? page : 0);
  mapped_ = body + 2 * page;
  void* p = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  base_ = static_cast<uint8_t*>(p);
  mprotect(base_, page, PROT_NONE);
  mprotect(base_ + page + body, page, PROT_NONE);
  // For kEnd, 100 bytes in a 4096-byte body start at offset 3996, so byte 100 is already in the
  // guard page.
  data_ = tight == Tight::kStart ? base_ + page : base_ + page + body - size;
}

PageGuardedBuffer::~PageGuardedBuffer() { munmap(base_, mapped_); }

#else

PageGuardedBuffer::PageGuardedBuffer(std::size_t size, Tight) : size_(size) {
  base_ = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  if (!base_) throw std::bad_alloc();
  data_ = base_;
}

PageGuardedBuffer::~PageGuardedBuffer() { std::free(base_); }

#endif

}  // namespace lumoconv2::test
