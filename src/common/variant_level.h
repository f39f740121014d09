// Variant levels of a kernel: which bytes it produces (plain, MMX, SSE, SSE2),
// chosen from CpuFeatureFlags as each filter type defines. Independent of the
// implementation (scalar, SSE2, AVX2: how fast), which common/impl_table.h
// chooses.
#ifndef LUMOCONV2_COMMON_VARIANT_LEVEL_H
#define LUMOCONV2_COMMON_VARIANT_LEVEL_H

namespace lumoconv2 {

enum VariantLevel : int { kVariantPlain = 0, kVariantMmx = 1, kVariantSse = 2, kVariantSse2 = 3, kVariantLevels = 4 };

}  // namespace lumoconv2

#endif
