// SSE2 building blocks of the temporal pass's block kernels, shared by the
// SSE2 and AVX2 objects (compiled into each under its own ISA namespace).
// Luma blocks go two 8-byte rows per register; chroma blocks the four 4-byte
// rows of one plane per register.
#ifndef LUMOCONV2_DENOISE_BLOCK_BLEND_SIMD_H
#define LUMOCONV2_DENOISE_BLOCK_BLEND_SIMD_H

#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "common/isa_namespace.h"

namespace lumoconv2 {
LUMOCONV2_ISA_BEGIN
namespace block_blend {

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

// Block kernels over the helpers above; same values as the scalar kernels.
struct Sse2Blocks {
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

}  // namespace block_blend
LUMOCONV2_ISA_END
}  // namespace lumoconv2

#endif
#endif
