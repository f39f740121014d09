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

// Tables read through windows: a block of WarpWindowBytes(windows) bytes
// describes 8 consecutive entries by `windows` (2 or 4) windows of 8
// consecutive source pixels: the start of the first (32 bits), the distance
// of each other one from it (16 bits), then one selector byte per entry: bits
// 0-2 the pixel in its window, bits 3-4 the window. Little-endian fields; a
// block whose first start is kWarpWindowByTable is gathered through the
// entries themselves.
constexpr uint32_t kWarpWindowByTable = 0xffffffffu;
constexpr std::size_t WarpWindowBytes(int windows) { return 2 * static_cast<std::size_t>(windows) + 10; }

// Encodes map[0..7] with every window inside [0, limit) and the windows at
// most 65535 pixels after the first; false (and the block marked
// kWarpWindowByTable) when `windows` such windows do not cover the entries.
bool EncodeWarpWindows(const uint32_t* map, std::size_t limit, int windows, uint8_t* block);

// frame[i] = copy[map[i]] for i in [0, count), block b describing entries
// 8b..8b+7; the count % 8 last entries go through map. `ahead`, when not
// null, holds the blocks of entries gathered later: the vector versions fetch
// their windows into the cache meanwhile (no bytes depend on it).
void WarpGatherWindows_c(uint32_t* frame, const uint32_t* copy, const uint8_t* blocks, int windows,
                         const uint32_t* map, std::size_t count, const uint8_t* ahead);
void WarpGatherWindows_avx2(uint32_t* frame, const uint32_t* copy, const uint8_t* blocks, int windows,
                            const uint32_t* map, std::size_t count, const uint8_t* ahead);
void WarpGatherWindows_neon(uint32_t* frame, const uint32_t* copy, const uint8_t* blocks, int windows,
                            const uint32_t* map, std::size_t count, const uint8_t* ahead);
using WarpGatherWindowsFn = void (*)(uint32_t* frame, const uint32_t* copy, const uint8_t* blocks, int windows,
                                     const uint32_t* map, std::size_t count, const uint8_t* ahead);
extern const ImplTable<WarpGatherWindowsFn> kWarpGatherWindowsImpls;

LUMOCONV2_ISA_BEGIN
// Start of window w of a block (kWarpWindowByTable for w = 0 of a marked one).
inline uint32_t WarpWindowStart(const uint8_t* block, int w) {
  const uint32_t first = static_cast<uint32_t>(block[0]) | static_cast<uint32_t>(block[1]) << 8 |
                         static_cast<uint32_t>(block[2]) << 16 | static_cast<uint32_t>(block[3]) << 24;
  if (w == 0) return first;
  const uint8_t* d = block + 2 + 2 * w;
  return first + (static_cast<uint32_t>(d[0]) | static_cast<uint32_t>(d[1]) << 8);
}
// The selector bytes of a block.
inline const uint8_t* WarpWindowSelectors(const uint8_t* block, int windows) { return block + 2 + 2 * windows; }

// Where the first and the last window of a block start (usually its lowest
// and highest source rows), for fetching them into the cache ahead; false for
// a marked block. (The fetches are issued by the kernels themselves: a helper
// doing nothing else would count as free of effects and be dropped.)
inline bool WindowsToFetch(const uint8_t* block, int windows, uint32_t* first, uint32_t* last) {
  *first = WarpWindowStart(block, 0);
  *last = WarpWindowStart(block, windows - 1);
  return *first != kWarpWindowByTable;
}
LUMOCONV2_ISA_END

}  // namespace lumoconv2

#endif
