// Advanced SIMD block kernels and motion search: same values as the scalar
// kernels, rows stepped by the true strides. Luma blocks go two 8-byte rows per
// register; chroma blocks the four 4-byte rows of one plane per register. The
// SAD accumulates absolute differences widened to 16 bits (at most
// 64 * 255 per block, so no lane overflows).
#include "common/cpu.h"

#if LUMOCONV2_ARCH_ARM64
#include <arm_neon.h>

#include <cstring>

#include "denoise/block_filter_rows.h"
#include "denoise/denoise_kernels.h"
#include "denoise/motion_search.h"

namespace lumoconv2 {
namespace {

inline uint8x16_t LoadRows2(const uint8_t* p, int stride) { return vcombine_u8(vld1_u8(p), vld1_u8(p + stride)); }

inline void StoreRows2(uint8_t* p, int stride, uint8x16_t v) {
  vst1_u8(p, vget_low_u8(v));
  vst1_u8(p + stride, vget_high_u8(v));
}

inline uint8x16_t LoadChroma(const uint8_t* p, int stride) {
  uint32_t rows[4];
  for (int r = 0; r < 4; ++r) std::memcpy(&rows[r], p + r * stride, 4);
  return vreinterpretq_u8_u32(vld1q_u32(rows));
}

inline void StoreChroma(uint8_t* p, int stride, uint8x16_t v) {
  uint32_t rows[4];
  vst1q_u32(rows, vreinterpretq_u32_u8(v));
  for (int r = 0; r < 4; ++r) std::memcpy(p + r * stride, &rows[r], 4);
}

// All ones where |a - b| <= limit.
inline uint8x16_t Close(uint8x16_t a, uint8x16_t b, int limit) {
  return vcleq_u8(vabdq_u8(a, b), vdupq_n_u8(static_cast<uint8_t>(limit)));
}

// (c + r + 1) >> 1 where |c - r| <= 14, else c.
inline uint8x16_t Blend2(uint8x16_t c, uint8x16_t r) { return vbslq_u8(Close(c, r, 14), vrhaddq_u8(c, r), c); }

// Three-picture blend in bytes through rounded-up averages avg (vrhadd) and
// floor averages fl (vhadd), identities exact for all byte values:
//   (c + 2p + n + 2) >> 2 == avg(p, fl(c, n)),  (3c + n + 2) >> 2 == avg(c, fl(c, n)),
//   (5c + 3p + 4) >> 3 == avg(c, fl(p, fl(c, p))).
template <bool kLuma>
inline uint8x16_t Blend3(uint8x16_t c, uint8x16_t p, uint8x16_t n) {
  const uint8x16_t pc = Close(c, p, 13), nc = Close(c, n, 13);
  const uint8x16_t cn = vhaddq_u8(c, n);
  const uint8x16_t onlyN = kLuma ? vrhaddq_u8(c, cn) : vrhaddq_u8(c, n);
  const uint8x16_t onlyP = kLuma ? vrhaddq_u8(c, vhaddq_u8(p, vhaddq_u8(c, p))) : vrhaddq_u8(c, p);
  uint8x16_t r = vbslq_u8(nc, onlyN, c);
  r = vbslq_u8(pc, onlyP, r);
  return vbslq_u8(vandq_u8(pc, nc), vrhaddq_u8(p, cn), r);
}

// An 8x8 block held in registers, compared against displaced references.
struct HeldBlockSad {
  HeldBlockSad(const uint8_t* cur, int curStride, const uint8_t* ref, int refStride)
      : ref(ref), refStride(refStride) {
    for (int r = 0; r < 8; ++r) rows[r] = vld1_u8(cur + r * curStride);
  }
  int operator()(int dx, int dy) const {
    const uint8_t* p = ref + dy * refStride + dx;
    uint16x8_t acc = vabdl_u8(rows[0], vld1_u8(p));
    for (int r = 1; r < 8; ++r) acc = vabal_u8(acc, rows[r], vld1_u8(p + r * refStride));
    return static_cast<int>(vaddlvq_u16(acc));
  }
  uint8x8_t rows[8];
  const uint8_t* ref;
  int refStride;
};

// The block blends, inlined by the shared temporal pass (block_filter_rows.h).
struct NeonBlocks {
  static void Luma2(uint8_t* cur, const uint8_t* ref, int curStride, int refStride) {
    for (int r = 0; r < 8; r += 2, cur += 2 * curStride, ref += 2 * refStride)
      StoreRows2(cur, curStride, Blend2(LoadRows2(cur, curStride), LoadRows2(ref, refStride)));
  }
  static void Luma3(uint8_t* cur, const uint8_t* older, const uint8_t* newer, int curStride, int refStride) {
    for (int r = 0; r < 8; r += 2) {
      StoreRows2(cur, curStride,
                 Blend3<true>(LoadRows2(cur, curStride), LoadRows2(older, refStride), LoadRows2(newer, refStride)));
      cur += 2 * curStride, older += 2 * refStride, newer += 2 * refStride;
    }
  }
  static void Chroma2(uint8_t* cur1, const uint8_t* ref1, uint8_t* cur2, const uint8_t* ref2, int curStride,
                      int refStride) {
    StoreChroma(cur1, curStride, Blend2(LoadChroma(cur1, curStride), LoadChroma(ref1, refStride)));
    StoreChroma(cur2, curStride, Blend2(LoadChroma(cur2, curStride), LoadChroma(ref2, refStride)));
  }
  static void Chroma3(uint8_t* cur1, const uint8_t* older1, uint8_t* cur2, const uint8_t* older2,
                      const uint8_t* newer1, const uint8_t* newer2, int curStride, int refStride) {
    StoreChroma(cur1, curStride,
                Blend3<false>(LoadChroma(cur1, curStride), LoadChroma(older1, refStride), LoadChroma(newer1, refStride)));
    StoreChroma(cur2, curStride,
                Blend3<false>(LoadChroma(cur2, curStride), LoadChroma(older2, refStride), LoadChroma(newer2, refStride)));
  }
};

}  // namespace

int CalcBlockSad_neon(const uint8_t* cur, const uint8_t* ref, int curStride, int refStride) {
  return HeldBlockSad(cur, curStride, ref, refStride)(0, 0);
}

int TFOneBlock2_neon(uint8_t* cur, const uint8_t* ref, int curStride, int refStride) {
  NeonBlocks::Luma2(cur, ref, curStride, refStride);
  return 0;
}

int TFOneBlock3_neon(uint8_t* cur, const uint8_t* older, const uint8_t* newer, int curStride, int refStride) {
  NeonBlocks::Luma3(cur, older, newer, curStride, refStride);
  return 0;
}

int TFOneChrBlock2_neon(uint8_t* cur1, const uint8_t* ref1, uint8_t* cur2, const uint8_t* ref2, int curStride,
                        int refStride) {
  NeonBlocks::Chroma2(cur1, ref1, cur2, ref2, curStride, refStride);
  return 0;
}

int TFOneChrBlock3_neon(uint8_t* cur1, const uint8_t* older1, uint8_t* cur2, const uint8_t* older2,
                        const uint8_t* newer1, const uint8_t* newer2, int curStride, int refStride) {
  NeonBlocks::Chroma3(cur1, older1, cur2, older2, newer1, newer2, curStride, refStride);
  return 0;
}

void SearchField_neon(const uint8_t* cur, const uint8_t* ref, int w, int bw, int bh, int firstRow, int endRow,
                      S_MV* field, const S_MV* gate) {
  SearchFieldRows<HeldBlockSad>(cur, ref, w, bw, bh, firstRow, endRow, field, gate);
}

void FilterRows_neon(const BlockFilterJob& job, int firstRow, int endRow) {
  FilterBlockRows<NeonBlocks>(job, firstRow, endRow);
}

const DenoiseBlockKernels kDenoiseBlockKernels_neon = {CalcBlockSad_neon,   TFOneBlock2_neon, TFOneChrBlock2_neon,
                                                        TFOneBlock3_neon,    TFOneChrBlock3_neon, SearchField_neon,
                                                        FilterRows_neon};

}  // namespace lumoconv2

#endif
