// Per-frame step of the warps: frame[i] = copy[map[i]] for i in [0, count).
// (An AVX2 vpgatherdd version measured slower than the SSE2 one: loads one by
// one, stores 16 bytes at a time.)
#ifndef LUMOCONV2_WARP_WARP_GATHER_H
#define LUMOCONV2_WARP_WARP_GATHER_H

#include <cstddef>
#include <cstdint>

#include "common/impl_table.h"
#include "common/isa_namespace.h"

namespace lumoconv2 {

void WarpGather_c(uint32_t* frame, const uint32_t* copy, const uint32_t* map, std::size_t count);
void WarpGather_sse2(uint32_t* frame, const uint32_t* copy, const uint32_t* map, std::size_t count);
void WarpGather_neon(uint32_t* frame, const uint32_t* copy, const uint32_t* map, std::size_t count);
using WarpGatherFn = void (*)(uint32_t* frame, const uint32_t* copy, const uint32_t* map, std::size_t count);
extern const ImplTable<WarpGatherFn> kWarpGatherImpls;

// Tables read through windows: a block describes 8 consecutive entries by the
// starts of `windows` (2 or 4) windows of 8 consecutive source pixels, then
// two words of selector bytes, one per entry: bits 0-2 the pixel in its
// window, bits 3-4 the window. A block starting at kWarpWindowByTable is
// gathered through the entries themselves.
constexpr uint32_t kWarpWindowByTable = 0xffffffffu;
constexpr std::size_t WarpWindowWords(int windows) { return static_cast<std::size_t>(windows) + 2; }

// Encodes map[0..7] with every window inside [0, limit); false (and the block
// marked kWarpWindowByTable) when `windows` windows do not cover the entries.
bool EncodeWarpWindows(const uint32_t* map, std::size_t limit, int windows, uint32_t* block);

// frame[i] = copy[map[i]] for i in [0, count), block b (WarpWindowWords words)
// describing entries 8b..8b+7; the count % 8 last entries go through map.
// `ahead`, when not null, holds the blocks of entries gathered later: the
// vector versions fetch their windows into the cache meanwhile (no bytes
// depend on it).
void WarpGatherWindows_c(uint32_t* frame, const uint32_t* copy, const uint32_t* blocks, int windows,
                         const uint32_t* map, std::size_t count, const uint32_t* ahead);
void WarpGatherWindows_avx2(uint32_t* frame, const uint32_t* copy, const uint32_t* blocks, int windows,
                            const uint32_t* map, std::size_t count, const uint32_t* ahead);
void WarpGatherWindows_neon(uint32_t* frame, const uint32_t* copy, const uint32_t* blocks, int windows,
                            const uint32_t* map, std::size_t count, const uint32_t* ahead);
using WarpGatherWindowsFn = void (*)(uint32_t* frame, const uint32_t* copy, const uint32_t* blocks, int windows,
                                     const uint32_t* map, std::size_t count, const uint32_t* ahead);
extern const ImplTable<WarpGatherWindowsFn> kWarpGatherWindowsImpls;

LUMOCONV2_ISA_BEGIN
// Asks for the first and the last window of a block (usually its lowest and
// highest source rows) to be brought into the cache.
inline void FetchWindows(const uint32_t* copy, const uint32_t* block, int windows) {
#if defined(__GNUC__)
  if (block[0] == kWarpWindowByTable) return;
  __builtin_prefetch(copy + block[0]);
  __builtin_prefetch(copy + block[windows - 1]);
#else
  (void)copy, (void)block, (void)windows;
#endif
}
LUMOCONV2_ISA_END

}  // namespace lumoconv2

#endif
