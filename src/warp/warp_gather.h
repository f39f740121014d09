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
void WarpGatherWindows_avx512(uint32_t* frame, const uint32_t* copy, const uint8_t* blocks, int windows,
                              const uint32_t* map, std::size_t count, const uint8_t* ahead);
void WarpGatherWindows_neon(uint32_t* frame, const uint32_t* copy, const uint8_t* blocks, int windows,
                            const uint32_t* map, std::size_t count, const uint8_t* ahead);
using WarpGatherWindowsFn = void (*)(uint32_t* frame, const uint32_t* copy, const uint8_t* blocks, int windows,
                                     const uint32_t* map, std::size_t count, const uint8_t* ahead);
extern const ImplTable<WarpGatherWindowsFn> kWarpGatherWindowsImpls;

LUMOCONV2_ISA_BEGIN
// Distance of window w (w >= 1) of a described block from its first window.
inline uint32_t WarpWindowDistance(const uint8_t* block, int w) {
  const uint8_t* d = block + 2 + 2 * w;
  return static_cast<uint32_t>(d[0]) | static_cast<uint32_t>(d[1]) << 8;
}
// Start of window w of a block (kWarpWindowByTable for w = 0 of a marked one).
inline uint32_t WarpWindowStart(const uint8_t* block, int w) {
  const uint32_t first = static_cast<uint32_t>(block[0]) | static_cast<uint32_t>(block[1]) << 8 |
                         static_cast<uint32_t>(block[2]) << 16 | static_cast<uint32_t>(block[3]) << 24;
  return w == 0 ? first : first + WarpWindowDistance(block, w);
}
// The selector bytes of a block.
inline const uint8_t* WarpWindowSelectors(const uint8_t* block, int windows) { return block + 2 + 2 * windows; }

// The block loop of the vector window gathers, Kernel<kWindows> supplying
// Fetch(source), which issues a prefetch, and Gather8(out, first window,
// block). For each whole block: when `ahead` is given and describes its
// block, the first and the last window of that block (usually its lowest and
// highest source rows) are fetched; then a described block is gathered by
// Gather8, a marked one by the scalar loop; the count % 8 last entries go
// through map.
template <template <int> class Kernel, int kWindows>
inline void GatherWindowBlocks(uint32_t* frame, const uint32_t* copy, const uint8_t* blocks, const uint32_t* map,
                               std::size_t count, const uint8_t* ahead) {
  constexpr std::size_t kBytes = WarpWindowBytes(kWindows);
  const std::size_t whole = count / 8;
  for (std::size_t b = 0; b < whole; ++b) {
    const uint8_t* k = blocks + kBytes * b;
    if (ahead) {
      const uint8_t* next = ahead + kBytes * b;
      const uint32_t fetchFirst = WarpWindowStart(next, 0);
      if (fetchFirst != kWarpWindowByTable) {
        Kernel<kWindows>::Fetch(copy + fetchFirst);
        Kernel<kWindows>::Fetch(copy + fetchFirst + WarpWindowDistance(next, kWindows - 1));
      }
    }
    const uint32_t first = WarpWindowStart(k, 0);
    if (first == kWarpWindowByTable)
      WarpGather_c(frame + 8 * b, copy, map + 8 * b, 8);
    else
      Kernel<kWindows>::Gather8(frame + 8 * b, copy + first, k);
  }
  WarpGather_c(frame + 8 * whole, copy, map + 8 * whole, count - 8 * whole);
}
template <template <int> class Kernel>
inline void GatherWindowBlocks(uint32_t* frame, const uint32_t* copy, const uint8_t* blocks, int windows,
                               const uint32_t* map, std::size_t count, const uint8_t* ahead) {
  if (windows == 4)
    GatherWindowBlocks<Kernel, 4>(frame, copy, blocks, map, count, ahead);
  else
    GatherWindowBlocks<Kernel, 2>(frame, copy, blocks, map, count, ahead);
}
LUMOCONV2_ISA_END

}  // namespace lumoconv2

#endif
