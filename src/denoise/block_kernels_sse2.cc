// SSE2 block kernels and motion search: same values as the scalar kernels,
// rows stepped by the true strides. Luma blocks go two 8-byte rows per
// register; chroma blocks the four 4-byte rows of one plane per register.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include <cstring>

#include "denoise/denoise_kernels.h"
#include "denoise/motion_search.h"

namespace lumoconv2 {
namespace {

inline __m128i LoadRows2(const uint8_t* p, int stride) {
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride)));
}

inline void StoreRows2(uint8_t* p, int stride, __m128i v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p + stride), _mm_srli_si128(v, 8));
}

inline __m128i Load4(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}

inline void Store4(uint8_t* p, __m128i v) {
  const int32_t x = _mm_cvtsi128_si32(v);
  std::memcpy(p, &x, 4);
}

inline __m128i LoadChroma(const uint8_t* p, int stride) {
  const __m128i r01 = _mm_unpacklo_epi32(Load4(p), Load4(p + stride));
  const __m128i r23 = _mm_unpacklo_epi32(Load4(p + 2 * stride), Load4(p + 3 * stride));
  return _mm_unpacklo_epi64(r01, r23);
}

inline void StoreChroma(uint8_t* p, int stride, __m128i v) {
  Store4(p, v);
  Store4(p + stride, _mm_srli_si128(v, 4));
  Store4(p + 2 * stride, _mm_srli_si128(v, 8));
  Store4(p + 3 * stride, _mm_srli_si128(v, 12));
}

inline __m128i AbsDiff(__m128i a, __m128i b) {
  return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
}

// 0xff where |a - b| <= limit.
inline __m128i Close(__m128i a, __m128i b, int limit) {
  return _mm_cmpeq_epi8(_mm_subs_epu8(AbsDiff(a, b), _mm_set1_epi8(static_cast<char>(limit))),
                        _mm_setzero_si128());
}

inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// (c + r + 1) >> 1 where |c - r| <= 14, else c.
inline __m128i Blend2(__m128i c, __m128i r) { return Select(Close(c, r, 14), _mm_avg_epu8(c, r), c); }

// floor((a + b) / 2)
inline __m128i FloorAvg(__m128i a, __m128i b) {
  return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}

// Three-picture blend, all in bytes through rounded-up averages avg(a, b) and
// floor averages fl(a, b), identities exact for all byte values:
//   (c + 2p + n + 2) >> 2 == avg(p, fl(c, n)),  (3c + n + 2) >> 2 == avg(c, fl(c, n)),
//   (5c + 3p + 4) >> 3 == avg(c, fl(p, fl(c, p))).
template <bool kLuma>
inline __m128i Blend3(__m128i c, __m128i p, __m128i n) {
  const __m128i pc = Close(c, p, 13), nc = Close(c, n, 13);
  const __m128i cn = FloorAvg(c, n);
  const __m128i onlyN = kLuma ? _mm_avg_epu8(c, cn) : _mm_avg_epu8(c, n);
  const __m128i onlyP = kLuma ? _mm_avg_epu8(c, FloorAvg(p, FloorAvg(c, p))) : _mm_avg_epu8(c, p);
  __m128i r = Select(nc, onlyN, c);
  r = Select(pc, onlyP, r);
  return Select(_mm_and_si128(pc, nc), _mm_avg_epu8(p, cn), r);
}

inline int HorizontalSad(__m128i s) {
  return _mm_cvtsi128_si32(s) + _mm_cvtsi128_si32(_mm_srli_si128(s, 8));
}

// An 8x8 block held in four registers, compared against displaced references.
struct HeldBlockSad {
  HeldBlockSad(const uint8_t* cur, int curStride, const uint8_t* ref, int refStride)
      : ref(ref), refStride(refStride) {
    for (int k = 0; k < 4; ++k) rows[k] = LoadRows2(cur + 2 * k * curStride, curStride);
  }
  int operator()(int dx, int dy) const {
    const uint8_t* p = ref + dy * refStride + dx;
    __m128i s = _mm_sad_epu8(rows[0], LoadRows2(p, refStride));
    s = _mm_add_epi64(s, _mm_sad_epu8(rows[1], LoadRows2(p + 2 * refStride, refStride)));
    s = _mm_add_epi64(s, _mm_sad_epu8(rows[2], LoadRows2(p + 4 * refStride, refStride)));
    s = _mm_add_epi64(s, _mm_sad_epu8(rows[3], LoadRows2(p + 6 * refStride, refStride)));
    return HorizontalSad(s);
  }
  __m128i rows[4];
  const uint8_t* ref;
  int refStride;
};

}  // namespace

int CalcBlockSad_sse2(const uint8_t* cur, const uint8_t* ref, int curStride, int refStride) {
  return HeldBlockSad(cur, curStride, ref, refStride)(0, 0);
}

int TFOneBlock2_sse2(uint8_t* cur, const uint8_t* ref, int curStride, int refStride) {
  for (int r = 0; r < 8; r += 2, cur += 2 * curStride, ref += 2 * refStride)
    StoreRows2(cur, curStride, Blend2(LoadRows2(cur, curStride), LoadRows2(ref, refStride)));
  return 0;
}

int TFOneBlock3_sse2(uint8_t* cur, const uint8_t* older, const uint8_t* newer, int curStride,
                     int refStride) {
  for (int r = 0; r < 8; r += 2) {
    StoreRows2(cur, curStride,
               Blend3<true>(LoadRows2(cur, curStride), LoadRows2(older, refStride),
                            LoadRows2(newer, refStride)));
    cur += 2 * curStride, older += 2 * refStride, newer += 2 * refStride;
  }
  return 0;
}

int TFOneChrBlock2_sse2(uint8_t* cur1, const uint8_t* ref1, uint8_t* cur2, const uint8_t* ref2,
                        int curStride, int refStride) {
  StoreChroma(cur1, curStride, Blend2(LoadChroma(cur1, curStride), LoadChroma(ref1, refStride)));
  StoreChroma(cur2, curStride, Blend2(LoadChroma(cur2, curStride), LoadChroma(ref2, refStride)));
  return 0;
}

int TFOneChrBlock3_sse2(uint8_t* cur1, const uint8_t* older1, uint8_t* cur2,
                        const uint8_t* older2, const uint8_t* newer1, const uint8_t* newer2,
                        int curStride, int refStride) {
  StoreChroma(cur1, curStride,
              Blend3<false>(LoadChroma(cur1, curStride), LoadChroma(older1, refStride),
                            LoadChroma(newer1, refStride)));
  StoreChroma(cur2, curStride,
              Blend3<false>(LoadChroma(cur2, curStride), LoadChroma(older2, refStride),
                            LoadChroma(newer2, refStride)));
  return 0;
}

void SearchField_sse2(const uint8_t* cur, const uint8_t* ref, int w, int bw, int bh, int firstRow,
                      int endRow, S_MV* field, const S_MV* gate) {
  for (int by = firstRow; by < endRow; ++by) {
    for (int bx = 0; bx < bw; ++bx) {
      S_MV& mv = field[by * bw + bx];
      if (gate && gate[by * bw + bx].x == 0 && gate[by * bw + bx].y == 0) {
        mv.x = 0;
        mv.y = 0;
        continue;
      }
      const std::size_t at = static_cast<std::size_t>(8 * by) * w + 8 * bx;
      DescendBlock(HeldBlockSad(cur + at, w, ref + at, w), mv, bx == 0, by == 0, bx == bw - 1,
                   by == bh - 1);
    }
  }
}

const DenoiseBlockKernels kDenoiseBlockKernels_sse2 = {CalcBlockSad_sse2, TFOneBlock2_sse2,    TFOneChrBlock2_sse2,
                                                        TFOneBlock3_sse2,  TFOneChrBlock3_sse2, SearchField_sse2};

}  // namespace lumoconv2

#endif
