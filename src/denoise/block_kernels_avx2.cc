// AVX2 block rows of the temporal pass: a luma block as two registers of four
// 8-byte rows, a chroma block pair as one register (first plane in the low
// half, second in the high half), through the same byte blends as SSE2.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include "denoise/block_blend_simd.h"
#include "denoise/block_filter_rows.h"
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

struct Avx2Blocks {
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

void FilterRows_avx2(const BlockFilterJob& job, int firstRow, int endRow) {
  FilterBlockRows<Avx2Blocks>(job, firstRow, endRow);
}

}  // namespace

// The search and the single-block kernels stay those of SSE2.
const DenoiseBlockKernels kDenoiseBlockKernels_avx2 = {CalcBlockSad_sse2,   TFOneBlock2_sse2, TFOneChrBlock2_sse2,
                                                        TFOneBlock3_sse2,    TFOneChrBlock3_sse2, SearchField_sse2,
                                                        FilterRows_avx2};

}  // namespace lumoconv2

#endif
