// Software prefetch for the sketch passes, which run row by row: the inputs
// of the next row are asked for while this row is worked on. Included only by
// the x86 pass files (unnamed namespace, one copy per file).
#ifndef LUMOCONV2_ENGINE_SKETCH_PREFETCH_H
#define LUMOCONV2_ENGINE_SKETCH_PREFETCH_H

#include <xmmintrin.h>

#include <cstddef>
#include <cstdint>

namespace lumoconv2 {
namespace {

// Asks for the cache lines `ahead` bytes past p .. p + bytes - 1 to be brought
// into L2. A prefetch never faults, so the addresses may lie past the end of a
// buffer.
inline void PrefetchAhead(const uint8_t* p, std::size_t bytes, std::size_t ahead) {
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p) + ahead;
  for (std::size_t line = 0; line < bytes; line += 64) _mm_prefetch(reinterpret_cast<const char*>(at + line), _MM_HINT_T1);
}

}  // namespace
}  // namespace lumoconv2

#endif
