// Per-frame step of the warps: frame[i] = copy[map[i]] for i in [0, count).
// (An AVX2 vpgatherdd version measured slower than the SSE2 one: loads one by
// one, stores 16 bytes at a time.)
#ifndef LUMOCONV2_WARP_WARP_GATHER_H
#define LUMOCONV2_WARP_WARP_GATHER_H

#include <cstddef>
#include <cstdint>

#include "common/impl_table.h"

namespace lumoconv2 {

void WarpGather_c(uint32_t* frame, const uint32_t* copy, const uint32_t* map, std::size_t count);
void WarpGather_sse2(uint32_t* frame, const uint32_t* copy, const uint32_t* map, std::size_t count);
void WarpGather_neon(uint32_t* frame, const uint32_t* copy, const uint32_t* map, std::size_t count);
using WarpGatherFn = void (*)(uint32_t* frame, const uint32_t* copy, const uint32_t* map, std::size_t count);
extern const ImplTable<WarpGatherFn> kWarpGatherImpls;

// Tables of one source row per row: eight consecutive column entries as two
// windows of eight source pixels, in four words per block: the start of each
// window, then one selector byte per output (bits 0-2 the pixel, bit 3 the
// second window). A block starting at kWarpPairByTable is gathered through
// the column entries themselves.
constexpr std::size_t kWarpPairWords = 4;
constexpr uint32_t kWarpPairByTable = 0xffffffffu;

// Encodes map[0..7] with both windows inside [0, limit); false (and the block
// marked kWarpPairByTable) when two windows do not cover the entries.
bool EncodeWarpPair(const uint32_t* map, std::size_t limit, uint32_t* block);

// frame[i] = copy[map[i]] for i in [0, count), block b (kWarpPairWords words)
// describing entries 8b..8b+7; the count % 8 last entries go through map.
void WarpGatherPairs_c(uint32_t* frame, const uint32_t* copy, const uint32_t* blocks, const uint32_t* map,
                       std::size_t count);
void WarpGatherPairs_avx2(uint32_t* frame, const uint32_t* copy, const uint32_t* blocks, const uint32_t* map,
                          std::size_t count);
void WarpGatherPairs_neon(uint32_t* frame, const uint32_t* copy, const uint32_t* blocks, const uint32_t* map,
                          std::size_t count);
using WarpGatherPairsFn = void (*)(uint32_t* frame, const uint32_t* copy, const uint32_t* blocks,
                                   const uint32_t* map, std::size_t count);
extern const ImplTable<WarpGatherPairsFn> kWarpGatherPairsImpls;

}  // namespace lumoconv2

#endif
