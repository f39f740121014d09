// AVX2 block rows of the temporal pass: a luma block as two registers of four
// 8-byte rows, a chroma block pair as one register (first plane in the low
// half, second in the high half), through the same byte blends as SSE2.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include "denoise/block_blend_simd.h"
#include "denoise/block_filter_rows.h"
#include "denoise/block_sad_simd.h"
#include "denoise/denoise_kernels.h"
#include "denoise/motion_search.h"

namespace lumoconv2 {
namespace {

using namespace block_blend;

struct Avx2Bytes {
  using Reg = __m256i;
  static Reg SubSat(Reg a, Reg b) { return _mm256_subs_epu8(a, b); }
  static Reg Sub(Reg a, Reg b) { return _mm256_sub_epi8(a, b); }
  static Reg Avg(Reg a, Reg b) { return _mm256_avg_epu8(a, b); }
  static Reg Or(Reg a, Reg b) { return _mm256_or_si256(a, b); }
  static Reg And(Reg a, Reg b) { return _mm256_and_si256(a, b); }
  static Reg AndNot(Reg a, Reg b) { return _mm256_andnot_si256(a, b); }
  static Reg Xor(Reg a, Reg b) { return _mm256_xor_si256(a, b); }
  static Reg IsZero(Reg a) { return _mm256_cmpeq_epi8(a, _mm256_setzero_si256()); }
  static Reg Set(int v) { return _mm256_set1_epi8(static_cast<char>(v)); }
  static Reg Select(Reg mask, Reg yes, Reg no) { return _mm256_blendv_epi8(no, yes, mask); }
};

inline __m256i Join(__m128i lo, __m128i hi) { return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1); }

// Rows r .. r + 3 of a luma block.
inline __m256i LoadRows4(const uint8_t* p, int stride) {
  return Join(LoadRows2(p, stride), LoadRows2(p + 2 * stride, stride));
}

inline void StoreRows4(uint8_t* p, int stride, __m256i v) {
  StoreRows2(p, stride, _mm256_castsi256_si128(v));
  StoreRows2(p + 2 * stride, stride, _mm256_extracti128_si256(v, 1));
}

inline __m256i LoadChromaPair(const uint8_t* first, const uint8_t* second, int stride) {
  return Join(LoadChroma(first, stride), LoadChroma(second, stride));
}

inline void StoreChromaPair(uint8_t* first, uint8_t* second, int stride, __m256i v) {
  StoreChroma(first, stride, _mm256_castsi256_si128(v));
  StoreChroma(second, stride, _mm256_extracti128_si256(v, 1));
}

// Row o (a byte offset) of four blocks given by their top-left pixels: 8
// bytes (luma) or 4 bytes (chroma) of each, in block order.
inline __m256i GatherLumaRow(const uint8_t* const* p, std::ptrdiff_t o) {
  return Join(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[0] + o)),
                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[1] + o))),
              _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[2] + o)),
                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[3] + o))));
}

inline __m128i GatherChromaRow(const uint8_t* const* p, std::ptrdiff_t o) {
  return _mm_unpacklo_epi64(_mm_unpacklo_epi32(Load4(p[0] + o), Load4(p[1] + o)),
                            _mm_unpacklo_epi32(Load4(p[2] + o), Load4(p[3] + o)));
}

inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

struct Avx2Blocks {
  // Four neighbouring blocks at once: a row of their luma is one register, a
  // row of their chroma in both planes another; the references' rows are put
  // together from each block's displaced row.
  static constexpr int kGroup = 4;
  static void Group(const BlockFilterJob& job, const BlockAt* b) {
    const std::ptrdiff_t w = job.w, cw = job.w / 2;
    const PictureInfo& previous = *job.previous;
    const PictureInfo& current = *job.current;
    const PictureInfo* older = job.older;
    uint8_t* luma = previous.luma + b[0].at;
    uint8_t* first = previous.firstChroma + b[0].cat;
    uint8_t* second = previous.secondChroma + b[0].cat;
    const uint8_t *newLuma[4], *newFirst[4], *newSecond[4], *oldLuma[4], *oldFirst[4], *oldSecond[4];
    for (int k = 0; k < 4; ++k) {
      newLuma[k] = current.luma + b[k].at + b[k].vl;
      newFirst[k] = current.firstChroma + b[k].cat + b[k].vc;
      newSecond[k] = current.secondChroma + b[k].cat + b[k].vc;
      if (older) {
        oldLuma[k] = older->luma + b[k].at + b[k].ul;
        oldFirst[k] = older->firstChroma + b[k].cat + b[k].uc;
        oldSecond[k] = older->secondChroma + b[k].cat + b[k].uc;
      }
    }
    const auto loadChroma = [&](std::ptrdiff_t o) { return Join(Load16(first + o), Load16(second + o)); };
    const auto storeChroma = [&](std::ptrdiff_t o, __m256i v) {
      Store16(first + o, _mm256_castsi256_si128(v));
      Store16(second + o, _mm256_extracti128_si256(v, 1));
    };
    if (!older) {
      for (int r = 0; r < 8; ++r) {
        __m256i* row = reinterpret_cast<__m256i*>(luma + r * w);
        _mm256_storeu_si256(row, Blend2<Avx2Bytes>(_mm256_loadu_si256(row), GatherLumaRow(newLuma, r * w)));
      }
      for (int r = 0; r < 4; ++r) {
        const std::ptrdiff_t o = r * cw;
        storeChroma(o, Blend2<Avx2Bytes>(loadChroma(o), Join(GatherChromaRow(newFirst, o), GatherChromaRow(newSecond, o))));
      }
      return;
    }
    for (int r = 0; r < 8; ++r) {
      __m256i* row = reinterpret_cast<__m256i*>(luma + r * w);
      _mm256_storeu_si256(row, Blend3<Avx2Bytes, true>(_mm256_loadu_si256(row), GatherLumaRow(oldLuma, r * w),
                                                        GatherLumaRow(newLuma, r * w)));
    }
    for (int r = 0; r < 4; ++r) {
      const std::ptrdiff_t o = r * cw;
      storeChroma(o, Blend3<Avx2Bytes, false>(loadChroma(o), Join(GatherChromaRow(oldFirst, o), GatherChromaRow(oldSecond, o)),
                                              Join(GatherChromaRow(newFirst, o), GatherChromaRow(newSecond, o))));
    }
  }
  static void Luma2(uint8_t* cur, const uint8_t* ref, int cs, int rs) {
    for (int r = 0; r < 8; r += 4, cur += 4 * cs, ref += 4 * rs)
      StoreRows4(cur, cs, Blend2<Avx2Bytes>(LoadRows4(cur, cs), LoadRows4(ref, rs)));
  }
  static void Luma3(uint8_t* cur, const uint8_t* older, const uint8_t* newer, int cs, int rs) {
    for (int r = 0; r < 8; r += 4, cur += 4 * cs, older += 4 * rs, newer += 4 * rs)
      StoreRows4(cur, cs, Blend3<Avx2Bytes, true>(LoadRows4(cur, cs), LoadRows4(older, rs), LoadRows4(newer, rs)));
  }
  static void Chroma2(uint8_t* c1, const uint8_t* r1, uint8_t* c2, const uint8_t* r2, int cs, int rs) {
    StoreChromaPair(c1, c2, cs, Blend2<Avx2Bytes>(LoadChromaPair(c1, c2, cs), LoadChromaPair(r1, r2, rs)));
  }
  static void Chroma3(uint8_t* c1, const uint8_t* o1, uint8_t* c2, const uint8_t* o2, const uint8_t* n1,
                      const uint8_t* n2, int cs, int rs) {
    StoreChromaPair(c1, c2, cs,
                    Blend3<Avx2Bytes, false>(LoadChromaPair(c1, c2, cs), LoadChromaPair(o1, o2, rs),
                                             LoadChromaPair(n1, n2, rs)));
  }
};

// The four candidates of a search round at once. Rows of the round's window
// are 16-byte loads from column x - step, two rows per register: a row gives
// the left and right candidates' bytes side by side by one shuffle, and rows
// step above and below give the up and down ones; each register meets the
// block row held twice, so one SAD instruction covers two candidates.
struct Avx2Cross {
  struct Block {
    __m256i pair[4];  // rows 2k, 2k (low half), 2k + 1, 2k + 1 (high half)
    const uint8_t* ref;
    int stride;
  };
  static Block Make(const block_sad::HeldBlockSad& held) {
    Block b;
    for (int k = 0; k < 4; ++k) b.pair[k] = _mm256_permute4x64_epi64(_mm256_castsi128_si256(held.rows[k]), 0x50);
    b.ref = held.ref;
    b.stride = held.refStride;
    return b;
  }
  // cost = right, left, down, up around (x, y) at step S.
  template <int S>
  static void Costs(const Block& b, int x, int y, int* cost) {
    const std::ptrdiff_t st = b.stride;
    const uint8_t* q = b.ref + (y - S) * st + (x - S);  // row k of the window at q + k * st
    __m256i rows[7 + 2 * S];                             // rows k and k + 1
    for (int k = 0; k < 7 + 2 * S; ++k) rows[k] = Join(block_sad::Load16(q + k * st), block_sad::Load16(q + (k + 1) * st));
    const __m256i sides = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 2 * S, 2 * S + 1, 2 * S + 2, 2 * S + 3, 2 * S + 4,
                                           2 * S + 5, 2 * S + 6, 2 * S + 7, 0, 1, 2, 3, 4, 5, 6, 7, 2 * S, 2 * S + 1,
                                           2 * S + 2, 2 * S + 3, 2 * S + 4, 2 * S + 5, 2 * S + 6, 2 * S + 7);
    __m256i across = _mm256_setzero_si256(), upDown = _mm256_setzero_si256();
    for (int r = 0; r < 8; r += 2) {
      const __m256i block = b.pair[r / 2];
      across = _mm256_add_epi64(across, _mm256_sad_epu8(_mm256_shuffle_epi8(rows[r + S], sides), block));
      const __m256i up = _mm256_srli_si256(rows[r], S), down = _mm256_srli_si256(rows[r + 2 * S], S);
      upDown = _mm256_add_epi64(upDown, _mm256_sad_epu8(_mm256_unpacklo_epi64(up, down), block));
    }
    // Sums of both halves: (left, right) and (up, down) as 64-bit lanes.
    const __m128i lr = _mm_add_epi64(_mm256_castsi256_si128(across), _mm256_extracti128_si256(across, 1));
    const __m128i ud = _mm_add_epi64(_mm256_castsi256_si128(upDown), _mm256_extracti128_si256(upDown, 1));
    const __m128i lrud = _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(lr), _mm_castsi128_ps(ud), _MM_SHUFFLE(2, 0, 2, 0)));
    _mm_store_si128(reinterpret_cast<__m128i*>(cost), _mm_shuffle_epi32(lrud, _MM_SHUFFLE(2, 3, 0, 1)));
  }
};

void FilterRows_avx2(const BlockFilterJob& job, int firstRow, int endRow) {
  FilterBlockRows<Avx2Blocks>(job, firstRow, endRow);
}

}  // namespace

void SearchField_avx2(const uint8_t* cur, const uint8_t* ref, int w, int bw, int bh, int firstRow, int endRow,
                      S_MV* field, const S_MV* gate) {
  SearchFieldRowsCross<block_sad::HeldBlockSad, Avx2Cross>(cur, ref, w, bw, bh, firstRow, endRow, field, gate);
}

// The single-block kernels stay those of SSE2.
const DenoiseBlockKernels kDenoiseBlockKernels_avx2 = {CalcBlockSad_sse2,   TFOneBlock2_sse2, TFOneChrBlock2_sse2,
                                                        TFOneBlock3_sse2,    TFOneChrBlock3_sse2, SearchField_avx2,
                                                        FilterRows_avx2};

}  // namespace lumoconv2

#endif
