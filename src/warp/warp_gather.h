// Per-frame step of the warps: frame[i] = copy[map[i]] for i in [0, count).
// (An AVX2 vpgatherdd version measured slower than the SSE2 one: loads one by
// one, stores 16 bytes at a time.)
#ifndef LUMOCONV2_WARP_WARP_GATHER_H
#define LUMOCONV2_WARP_WARP_GATHER_H

#include <cstddef>
#include <cstdint>

namespace lumoconv2 {

void WarpGather_c(uint32_t* frame, const uint32_t* copy, const uint32_t* map, std::size_t count);
void WarpGather_sse2(uint32_t* frame, const uint32_t* copy, const uint32_t* map, std::size_t count);
// Chooses the implementation from ActiveImplementations() on every call.
void WarpGather(uint32_t* frame, const uint32_t* copy, const uint32_t* map, std::size_t count);

}  // namespace lumoconv2

#endif
