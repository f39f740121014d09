// SSE2 block kernels and motion search: same values as the scalar kernels,
// rows stepped by the true strides.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include "denoise/block_blend_simd.h"
#include "denoise/block_filter_rows.h"
#include "denoise/block_sad_simd.h"
#include "denoise/denoise_kernels.h"
#include "denoise/motion_search.h"

namespace lumoconv2 {
namespace {

using block_blend::LoadRows2;

using block_sad::HeldBlockSad;

}  // namespace

// Sums four registers of two rows each at displacement (0, 0); the total is at most 64 * 255 =
// 16320.
int CalcBlockSad_sse2(const uint8_t* cur, const uint8_t* ref, int curStride, int refStride) {
  return HeldBlockSad(cur, curStride, ref, refStride)(0, 0);
}

// Overwrites cur; the constant 0 only fills the signature shared by the table and carries no
// status.
int TFOneBlock2_sse2(uint8_t* cur, const uint8_t* ref, int curStride, int refStride) {
  block_blend::Sse2Blocks::Luma2(cur, ref, curStride, refStride);
  return 0;
}

// Swapping older and newer compiles but changes pixels, since older weighs double when both are
// close: c = 100, older = 104, newer = 108 gives 418 >> 2 = 104, swapped 105.
int TFOneBlock3_sse2(uint8_t* cur, const uint8_t* older, const uint8_t* newer, int curStride,
                     int refStride) {
  block_blend::Sse2Blocks::Luma3(cur, older, newer, curStride, refStride);
  return 0;
}

int TFOneChrBlock2_sse2(uint8_t* cur1, const uint8_t* ref1, uint8_t* cur2, const uint8_t* ref2,
                        int curStride, int refStride) {
  block_blend::Sse2Blocks::Chroma2(cur1, ref1, cur2, ref2, curStride, refStride);
  return 0;
}

// Each older pointer follows its cur plane, while both newer pointers come last.
int TFOneChrBlock3_sse2(uint8_t* cur1, const uint8_t* older1, uint8_t* cur2,
                        const uint8_t* older2, const uint8_t* newer1, const uint8_t* newer2,
                        int curStride, int refStride) {
  block_blend::Sse2Blocks::Chroma3(cur1, older1, cur2, older2, newer1, newer2, curStride, refStride);
  return 0;
}

// field and gate start at block row 0 whatever firstRow is, so calls on disjoint row ranges write
// disjoint entries.
void SearchField_sse2(const uint8_t* cur, const uint8_t* ref, int w, int bw, int bh, int firstRow,
                      int endRow, S_MV* field, const S_MV* gate) {
  SearchFieldRows<HeldBlockSad>(cur, ref, w, bw, bh, firstRow, endRow, field, gate);
}

void FilterRows_sse2(const BlockFilterJob& job, int firstRow, int endRow) {
  FilterBlockRows<block_blend::Sse2Blocks>(job, firstRow, endRow);
}

// Entries are positional, and sad and block2 share a type, so swapping them would still compile.
// The AVX2 table reuses the first five functions.
const DenoiseBlockKernels kDenoiseBlockKernels_sse2 = {CalcBlockSad_sse2,   TFOneBlock2_sse2, TFOneChrBlock2_sse2,
                                                        TFOneBlock3_sse2,    TFOneChrBlock3_sse2, SearchField_sse2,
                                                        FilterRows_sse2};

}  // namespace lumoconv2

#endif
