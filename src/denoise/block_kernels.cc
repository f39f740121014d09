// Scalar block kernels of the temporal filter: the reference for every
// implementation.
#include "denoise/block_filter_rows.h"
#include "denoise/denoise_kernels.h"

namespace lumoconv2 {

// Sums the absolute differences of an 8x8 block. Subtracting the smaller pixel from the larger
// keeps each term non-negative (10 against 250 adds 240), so the total is at most 64 * 255 =
// 16320.
int CalcBlockSad_c(const uint8_t* cur, const uint8_t* ref, int curStride, int refStride) {
  int sad = 0;
  for (int r = 0; r < 8; ++r, cur += curStride, ref += refStride)
    for (int c = 0; c < 8; ++c) sad += cur[c] > ref[c] ? cur[c] - ref[c] : ref[c] - cur[c];
  return sad;
}

// Blends in place: a result depends only on the two pixels at its own position, so overwriting
// `cur` while walking it doesn't disturb later pixels as long as `ref` doesn't overlap it. The
// return value is always 0.
int TFOneBlock2_c(uint8_t* cur, const uint8_t* ref, int curStride, int refStride) {
  for (int r = 0; r < 8; ++r, cur += curStride, ref += refStride)
    for (int c = 0; c < 8; ++c) cur[c] = Blend2(cur[c], ref[c]);
  return 0;
}

// Both references advance by the one `refStride`, so they must share a row pitch; `cur` may have
// another.
int TFOneBlock3_c(uint8_t* cur, const uint8_t* older, const uint8_t* newer, int curStride,
                  int refStride) {
  for (int r = 0; r < 8; ++r, cur += curStride, older += refStride, newer += refStride)
    for (int c = 0; c < 8; ++c) cur[c] = Blend3Luma(cur[c], older[c], newer[c]);
  return 0;
}

int TFOneChrBlock2_c(uint8_t* cur1, const uint8_t* ref1, uint8_t* cur2, const uint8_t* ref2,
                     int curStride, int refStride) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      cur1[c] = Blend2(cur1[c], ref1[c]);
      cur2[c] = Blend2(cur2[c], ref2[c]);
    }
    cur1 += curStride, cur2 += curStride, ref1 += refStride, ref2 += refStride;
  }
  return 0;
}

// The `newer` pointers come last as a pair, not beside their planes' `cur` and `older`; all six
// are byte pointers, so a swapped argument of equal constness still compiles.
int TFOneChrBlock3_c(uint8_t* cur1, const uint8_t* older1, uint8_t* cur2, const uint8_t* older2,
                     const uint8_t* newer1, const uint8_t* newer2, int curStride, int refStride) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      cur1[c] = Blend3Chroma(cur1[c], older1[c], newer1[c]);
      cur2[c] = Blend3Chroma(cur2[c], older2[c], newer2[c]);
    }
    cur1 += curStride, cur2 += curStride;
    older1 += refStride, older2 += refStride, newer1 += refStride, newer2 += refStride;
  }
  return 0;
}

namespace {

// Adapts the kernels to the K interface of FilterBlockRows, dropping their constant results.
// Having no kGroup, it gets a group size of 1 and runs block by block.
struct ScalarBlocks {
  static void Luma2(uint8_t* cur, const uint8_t* ref, int cs, int rs) { TFOneBlock2_c(cur, ref, cs, rs); }
  static void Luma3(uint8_t* cur, const uint8_t* older, const uint8_t* newer, int cs, int rs) {
    TFOneBlock3_c(cur, older, newer, cs, rs);
  }
  static void Chroma2(uint8_t* c1, const uint8_t* r1, uint8_t* c2, const uint8_t* r2, int cs, int rs) {
    TFOneChrBlock2_c(c1, r1, c2, r2, cs, rs);
  }
  static void Chroma3(uint8_t* c1, const uint8_t* o1, uint8_t* c2, const uint8_t* o2, const uint8_t* n1,
                      const uint8_t* n2, int cs, int rs) {
    TFOneChrBlock3_c(c1, o1, c2, o2, n1, n2, cs, rs);
  }
};

// Rows count 8x8 luma blocks, and `endRow` is exclusive.
void FilterRows_c(const BlockFilterJob& job, int firstRow, int endRow) {
  FilterBlockRows<ScalarBlocks>(job, firstRow, endRow);
}

}  // namespace

// Initialised by position: the two-picture chroma kernel precedes the three-picture luma one,
// unlike the definitions above.
const DenoiseBlockKernels kDenoiseBlockKernels_c = {CalcBlockSad_c,   TFOneBlock2_c, TFOneChrBlock2_c, TFOneBlock3_c,
                                                     TFOneChrBlock3_c, nullptr,       FilterRows_c};

const ImplTable<const DenoiseBlockKernels*> kDenoiseBlockImpls = {
    &kDenoiseBlockKernels_c,
    LUMOCONV2_IMPL_SSE2(&kDenoiseBlockKernels_sse2),
    LUMOCONV2_IMPL_AVX2(&kDenoiseBlockKernels_avx2),
    LUMOCONV2_IMPL_NEON(&kDenoiseBlockKernels_neon),
};

}  // namespace lumoconv2
