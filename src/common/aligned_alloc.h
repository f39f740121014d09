// Aligned heap blocks for pixel buffers and pointer arrays.
#ifndef LUMOCONV2_COMMON_ALIGNED_ALLOC_H
#define LUMOCONV2_COMMON_ALIGNED_ALLOC_H

#include <cstddef>
#include <memory>

namespace lumoconv2 {

// Returns size bytes aligned to `alignment` (a power of two), or null when the
// size overflows or memory runs out. Never throws. Free with AlignedFree.
void* AlignedAlloc(std::size_t alignment, std::size_t size) noexcept;
void AlignedFree(void* p) noexcept;

// Tests only: makes the AlignedAlloc call `nth` calls from now (0: the next
// one) fail as if memory had run out, once; a negative value cancels. Lets the
// suite reach every allocation-failure path.
void FailAlignedAllocForTesting(int nth) noexcept;

struct AlignedDeleter {
  void operator()(void* p) const noexcept { AlignedFree(p); }
};
template <class T>
using AlignedPtr = std::unique_ptr<T, AlignedDeleter>;

// Multiplies sizes, returning false instead of wrapping around.
inline bool CheckedMul(std::size_t a, std::size_t b, std::size_t* out) noexcept {
  if (a != 0 && b > static_cast<std::size_t>(-1) / a) return false;
  *out = a * b;
  return true;
}

}  // namespace lumoconv2

#endif
