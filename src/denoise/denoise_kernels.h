// Kernels of the denoiser: block SAD, temporal block blends, the spatial rule.
//
// The scalar functions (_c) define the bytes; the _sse2 ones compute the same
// values with SSE2 and step by the true strides, so both kernel sets agree for
// every picture width. Per-pixel formulas live here once and are shared.
#ifndef LUMOCONV2_DENOISE_DENOISE_KERNELS_H
#define LUMOCONV2_DENOISE_DENOISE_KERNELS_H

#include <cstdint>

#include "common/cpu.h"
#include "common/impl_table.h"
#include "common/isa_namespace.h"
#include "lumoconv2/types.h"

namespace lumoconv2 {

LUMOCONV2_ISA_BEGIN
// A hint that p will be read soon; no effect on any result. Functions made of
// nothing but prefetches look free of effects to the optimiser, which may drop
// calls to them: those carry LUMOCONV2_PREFETCH_INLINE, so they are always
// inlined into the code that uses them.
#if defined(__GNUC__) || defined(__clang__)
#define LUMOCONV2_PREFETCH_INLINE inline __attribute__((always_inline))
#else
#define LUMOCONV2_PREFETCH_INLINE inline
#endif
LUMOCONV2_PREFETCH_INLINE void Prefetch(const uint8_t* p) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}

// Two-picture blend: average when within 14, else unchanged.
inline uint8_t Blend2(int c, int r) {
  const int d = c > r ? c - r : r - c;
  return static_cast<uint8_t>(d <= 14 ? (c + r + 1) >> 1 : c);
}

// Three-picture blends: p = older (already filtered), n = newer; close = within 13.
inline uint8_t Blend3Luma(int c, int p, int n) {
  const bool pc = (c > p ? c - p : p - c) <= 13;
  const bool nc = (c > n ? c - n : n - c) <= 13;
  if (pc && nc) return static_cast<uint8_t>((c + 2 * p + n + 2) >> 2);
  if (pc) return static_cast<uint8_t>((5 * c + 3 * p + 4) >> 3);
  if (nc) return static_cast<uint8_t>((3 * c + n + 2) >> 2);
  return static_cast<uint8_t>(c);
}

inline uint8_t Blend3Chroma(int c, int p, int n) {
  const bool pc = (c > p ? c - p : p - c) <= 13;
  const bool nc = (c > n ? c - n : n - c) <= 13;
  if (pc && nc) return static_cast<uint8_t>((c + 2 * p + n + 2) >> 2);
  if (pc) return static_cast<uint8_t>((c + p + 1) >> 1);
  if (nc) return static_cast<uint8_t>((c + n + 1) >> 1);
  return static_cast<uint8_t>(c);
}
LUMOCONV2_ISA_END

// Spatial rule: x / 12 for x in 0..3066 as a multiply and shift (exact there).
constexpr int kDiv12Mul = 2731;
constexpr int kDiv12Shift = 15;
constexpr int Div12(int x) { return (x * kDiv12Mul) >> kDiv12Shift; }
constexpr bool Div12Exact() {
  for (int x = 0; x <= 12 * 255 + 6; ++x)
    if (Div12(x) != x / 12) return false;
  return true;
}
static_assert(Div12Exact(), "reciprocal of 12 must be exact over the filter's range");

LUMOCONV2_ISA_BEGIN
// One pixel of the spatial filter: p points at the centre, rows `stride` apart.
// D = sum |c - neighbour| < 80 -> (4c + sum neighbours + 6) / 12, else unchanged.
inline void SpacePixel(uint8_t* p, int stride) {
  const int c = p[0];
  const uint8_t* up = p - stride;
  const uint8_t* dn = p + stride;
  const int n[8] = {up[-1], up[0], up[1], p[-1], p[1], dn[-1], dn[0], dn[1]};
  int d = 0, s = 0;
  for (int v : n) {
    d += c > v ? c - v : v - c;
    s += v;
  }
  if (d < 80) p[0] = static_cast<uint8_t>(Div12(4 * c + s + 6));
}
LUMOCONV2_ISA_END

int CalcBlockSad_c(const uint8_t* cur, const uint8_t* ref, int curStride, int refStride);
int TFOneBlock2_c(uint8_t* cur, const uint8_t* ref, int curStride, int refStride);
int TFOneBlock3_c(uint8_t* cur, const uint8_t* older, const uint8_t* newer, int curStride,
                  int refStride);
int TFOneChrBlock2_c(uint8_t* cur1, const uint8_t* ref1, uint8_t* cur2, const uint8_t* ref2,
                     int curStride, int refStride);
int TFOneChrBlock3_c(uint8_t* cur1, const uint8_t* older1, uint8_t* cur2, const uint8_t* older2,
                     const uint8_t* newer1, const uint8_t* newer2, int curStride, int refStride);

// The spatial filter's planes: w x h pixels, rows w bytes apart, filtered in
// place. The planes are independent of each other, so an implementation may
// filter them in any order or side by side.
struct SpacePlane {
  uint8_t* pixels;
  int w, h;
};
constexpr int kSpacePlanes = 3;  // most planes one call filters
void SpaceFilterFrame_c(const SpacePlane* planes, int count);

#if LUMOCONV2_ARCH_X86
int CalcBlockSad_sse2(const uint8_t* cur, const uint8_t* ref, int curStride, int refStride);
int TFOneBlock2_sse2(uint8_t* cur, const uint8_t* ref, int curStride, int refStride);
int TFOneBlock3_sse2(uint8_t* cur, const uint8_t* older, const uint8_t* newer, int curStride,
                     int refStride);
int TFOneChrBlock2_sse2(uint8_t* cur1, const uint8_t* ref1, uint8_t* cur2, const uint8_t* ref2,
                        int curStride, int refStride);
int TFOneChrBlock3_sse2(uint8_t* cur1, const uint8_t* older1, uint8_t* cur2,
                        const uint8_t* older2, const uint8_t* newer1, const uint8_t* newer2,
                        int curStride, int refStride);
void SpaceFilterFrame_sse2(const SpacePlane* planes, int count);
void SpaceFilterFrame_avx2(const SpacePlane* planes, int count);
#endif
#if LUMOCONV2_ARCH_ARM64
int CalcBlockSad_neon(const uint8_t* cur, const uint8_t* ref, int curStride, int refStride);
int TFOneBlock2_neon(uint8_t* cur, const uint8_t* ref, int curStride, int refStride);
int TFOneBlock3_neon(uint8_t* cur, const uint8_t* older, const uint8_t* newer, int curStride, int refStride);
int TFOneChrBlock2_neon(uint8_t* cur1, const uint8_t* ref1, uint8_t* cur2, const uint8_t* ref2, int curStride,
                        int refStride);
int TFOneChrBlock3_neon(uint8_t* cur1, const uint8_t* older1, uint8_t* cur2, const uint8_t* older2,
                        const uint8_t* newer1, const uint8_t* newer2, int curStride, int refStride);
void SpaceFilterFrame_neon(const SpacePlane* planes, int count);
#endif

// One temporal pass: `previous` is filtered in place against `older` (null:
// the two-picture blend) and `current`, with the vectors of each block
// (forward into current, backward into older); pictures w pixels wide, bw
// blocks across.
struct BlockFilterJob {
  const PictureInfo* older;
  const PictureInfo* previous;
  const PictureInfo* current;
  int w, bw, bh;
  const S_MV* forward;
  const S_MV* backward;
};

// The temporal pass's block kernels of one implementation; searchField, when
// set, fills a whole motion field with that SAD (SearchField_sse2), else the
// filter searches block by block.
struct DenoiseBlockKernels {
  int (*sad)(const uint8_t* cur, const uint8_t* ref, int curStride, int refStride);
  int (*block2)(uint8_t* cur, const uint8_t* ref, int curStride, int refStride);
  int (*chr2)(uint8_t* cur1, const uint8_t* ref1, uint8_t* cur2, const uint8_t* ref2, int curStride,
              int refStride);
  int (*block3)(uint8_t* cur, const uint8_t* older, const uint8_t* newer, int curStride, int refStride);
  int (*chr3)(uint8_t* cur1, const uint8_t* older1, uint8_t* cur2, const uint8_t* older2, const uint8_t* newer1,
              const uint8_t* newer2, int curStride, int refStride);
  void (*searchField)(const uint8_t* cur, const uint8_t* ref, int w, int bw, int bh, int firstRow, int endRow,
                      S_MV* field, const S_MV* gate);
  // Block rows firstRow..endRow-1 of a temporal pass, with this set's kernels.
  void (*filterRows)(const BlockFilterJob& job, int firstRow, int endRow);
};
extern const DenoiseBlockKernels kDenoiseBlockKernels_c, kDenoiseBlockKernels_sse2, kDenoiseBlockKernels_avx2,
    kDenoiseBlockKernels_neon;
extern const ImplTable<const DenoiseBlockKernels*> kDenoiseBlockImpls;

using SpaceFilterFrameFn = void (*)(const SpacePlane* planes, int count);
extern const ImplTable<SpaceFilterFrameFn> kSpaceFilterFrameImpls;

}  // namespace lumoconv2

#endif
