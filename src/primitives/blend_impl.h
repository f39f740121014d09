// Runs behind the blend primitives: the scalar models and their vector
// implementations over byte ranges (identical bytes), and the cached
// 256 x 256 tables of the per-pair operations.
#ifndef LUMOCONV2_PRIMITIVES_BLEND_IMPL_H
#define LUMOCONV2_PRIMITIVES_BLEND_IMPL_H

#include <cstddef>
#include <cstdint>

#include "common/impl_table.h"

namespace lumoconv2::blend {

// Fixed-point operations of the SIMD levels, applied to every byte.
enum class MaskOp { kScreen, kOverlay, kDarken };
enum class ColourOp { kLighten, kExclusionA, kExclusionB };

// frame[i] = op(frame[i], mask[i]) for i < bytes; full selects the full
// formula, otherwise the mix with weight k (0..255).
void MaskOpRun_c(MaskOp op, bool full, int k, uint8_t* frame, const uint8_t* mask, std::size_t bytes);
void MaskOpRun_sse2(MaskOp op, bool full, int k, uint8_t* frame, const uint8_t* mask, std::size_t bytes);

// Same for a constant colour on `pixels` whole pixels; byte 3 is kept.
void ColourOpRun_c(ColourOp op, bool full, int k, uint32_t colour, uint8_t* frame, std::size_t pixels);
void ColourOpRun_sse2(ColourOp op, bool full, int k, uint32_t colour, uint8_t* frame, std::size_t pixels);

using MaskOpRunFn = void (*)(MaskOp op, bool full, int k, uint8_t* frame, const uint8_t* mask, std::size_t bytes);
using ColourOpRunFn = void (*)(ColourOp op, bool full, int k, uint32_t colour, uint8_t* frame, std::size_t pixels);
extern const ImplTable<MaskOpRunFn> kMaskOpRunImpls;
extern const ImplTable<ColourOpRunFn> kColourOpRunImpls;

// Per-pair operations with a 256 x 256 table t[x * 256 + m].
enum class PairOp { kScreenPlain, kOverlayPlain, kSoftLightPlain, kDarkenPlain, kSoftLightFixed };

// The byte for frame byte x and mask byte m (param: opacity, or the weight k
// for kSoftLightFixed).
uint8_t PairValue(PairOp op, double param, int x, int m);

// The table of (op, param), built on first use and kept for the life of the
// process; null when the cache is full (callers then compute per pair).
const uint8_t* CachedPairTable(PairOp op, double param);

// Bytes 0..2 of `pixels` pixels through the pair operation; byte 3 kept.
void PairOpRun(PairOp op, double param, uint8_t* frame, const uint8_t* mask, std::size_t pixels);

}  // namespace lumoconv2::blend

#endif
