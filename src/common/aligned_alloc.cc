#include "common/aligned_alloc.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#if defined(_WIN32)
#include <malloc.h>
#endif

namespace lumoconv2 {

namespace {

// Calls left before the injected failure; negative when none is pending.
std::atomic<int> g_failCountdown{-1};

bool InjectedFailure() noexcept {
  if (g_failCountdown.load(std::memory_order_relaxed) < 0) return false;
  return g_failCountdown.fetch_sub(1, std::memory_order_relaxed) == 0;
}

}  // namespace

void FailAlignedAllocForTesting(int nth) noexcept { g_failCountdown.store(nth < 0 ? -1 : nth); }

void* AlignedAlloc(std::size_t alignment, std::size_t size) noexcept {
  if (InjectedFailure()) return nullptr;
  if (alignment < sizeof(void*)) alignment = sizeof(void*);
  if (size == 0) size = 1;
  // Round up to a whole number of alignment units, refusing sizes that would wrap.
  if (size > SIZE_MAX - (alignment - 1)) return nullptr;
  size = (size + alignment - 1) & ~(alignment - 1);
#if defined(_WIN32)
  return _aligned_malloc(size, alignment);
#else
  void* p = nullptr;
  if (posix_memalign(&p, alignment, size) != 0) return nullptr;
  return p;
#endif
}

void AlignedFree(void* p) noexcept {
#if defined(_WIN32)
  _aligned_free(p);
#else
  std::free(p);
#endif
}

}  // namespace lumoconv2
