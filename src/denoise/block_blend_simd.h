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

// Byte operations of one register width; the blends below are written over them.
struct Sse2Bytes {
  using Reg = __m128i;
  static Reg SubSat(Reg a, Reg b) { return _mm_subs_epu8(a, b); }
  static Reg Sub(Reg a, Reg b) { return _mm_sub_epi8(a, b); }
  static Reg Avg(Reg a, Reg b) { return _mm_avg_epu8(a, b); }
  static Reg Or(Reg a, Reg b) { return _mm_or_si128(a, b); }
  static Reg And(Reg a, Reg b) { return _mm_and_si128(a, b); }
  static Reg AndNot(Reg a, Reg b) { return _mm_andnot_si128(a, b); }
  static Reg Xor(Reg a, Reg b) { return _mm_xor_si128(a, b); }
  static Reg IsZero(Reg a) { return _mm_cmpeq_epi8(a, _mm_setzero_si128()); }
  static Reg Set(int v) { return _mm_set1_epi8(static_cast<char>(v)); }
  // mask ? yes : no, for masks of whole bytes
  static Reg Select(Reg mask, Reg yes, Reg no) { return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no)); }
};

template <class T>
inline typename T::Reg AbsDiff(typename T::Reg a, typename T::Reg b) {
  return T::Or(T::SubSat(a, b), T::SubSat(b, a));
}

// 0xff where |a - b| <= limit.
template <class T>
inline typename T::Reg Close(typename T::Reg a, typename T::Reg b, int limit) {
  return T::IsZero(T::SubSat(AbsDiff<T>(a, b), T::Set(limit)));
}

// (c + r + 1) >> 1 where |c - r| <= 14, else c.
template <class T>
inline typename T::Reg Blend2(typename T::Reg c, typename T::Reg r) {
  return T::Select(Close<T>(c, r, 14), T::Avg(c, r), c);
}

// Three-picture blend, all in bytes through rounded-up averages avg(a, b) and
// floor averages fl(a, b), identities exact for all byte values:
//   (c + 2p + n + 2) >> 2 == avg(p, fl(c, n)),  (3c + n + 2) >> 2 == avg(c, fl(c, n)),
//   (5c + 3p + 4) >> 3 == avg(c, fl(p, fl(c, p))).
// A floor average is the complement of the rounded-up average of the
// complements, fl(a, b) == ~avg(~a, ~b), so fl(p, fl(c, p)) == ~avg(~p, avg(~c, ~p)).
template <class T, bool kLuma>
inline typename T::Reg Blend3(typename T::Reg c, typename T::Reg p, typename T::Reg n) {
  using R = typename T::Reg;
  const R pc = Close<T>(c, p, 13), nc = Close<T>(c, n, 13);
  const R ones = T::Set(0xff);
  const R notC = T::Xor(c, ones), notP = T::Xor(p, ones);
  const R cn = T::Xor(T::Avg(notC, T::Xor(n, ones)), ones);
  const R onlyN = kLuma ? T::Avg(c, cn) : T::Avg(c, n);
  const R onlyP = kLuma ? T::Avg(c, T::Xor(T::Avg(notP, T::Avg(notC, notP)), ones)) : T::Avg(c, p);
  R r = T::Select(nc, onlyN, c);
  r = T::Select(pc, onlyP, r);
  return T::Select(T::And(pc, nc), T::Avg(p, cn), r);
}

// Block kernels over the helpers above; same values as the scalar kernels.
struct Sse2Blocks {
static void Luma2(uint8_t* cur, const uint8_t* ref, int curStride, int refStride) {
  for (int r = 0; r < 8; r += 2, cur += 2 * curStride, ref += 2 * refStride)
    StoreRows2(cur, curStride, Blend2<Sse2Bytes>(LoadRows2(cur, curStride), LoadRows2(ref, refStride)));
}

static void Luma3(uint8_t* cur, const uint8_t* older, const uint8_t* newer, int curStride, int refStride) {
  for (int r = 0; r < 8; r += 2) {
    StoreRows2(cur, curStride,
               Blend3<Sse2Bytes, true>(LoadRows2(cur, curStride), LoadRows2(older, refStride), LoadRows2(newer, refStride)));
    cur += 2 * curStride, older += 2 * refStride, newer += 2 * refStride;
  }
}

static void Chroma2(uint8_t* cur1, const uint8_t* ref1, uint8_t* cur2, const uint8_t* ref2, int curStride,
                    int refStride) {
  StoreChroma(cur1, curStride, Blend2<Sse2Bytes>(LoadChroma(cur1, curStride), LoadChroma(ref1, refStride)));
  StoreChroma(cur2, curStride, Blend2<Sse2Bytes>(LoadChroma(cur2, curStride), LoadChroma(ref2, refStride)));
}

static void Chroma3(uint8_t* cur1, const uint8_t* older1, uint8_t* cur2, const uint8_t* older2,
                    const uint8_t* newer1, const uint8_t* newer2, int curStride, int refStride) {
  StoreChroma(cur1, curStride,
              Blend3<Sse2Bytes, false>(LoadChroma(cur1, curStride), LoadChroma(older1, refStride), LoadChroma(newer1, refStride)));
  StoreChroma(cur2, curStride,
              Blend3<Sse2Bytes, false>(LoadChroma(cur2, curStride), LoadChroma(older2, refStride), LoadChroma(newer2, refStride)));
}
};

}  // namespace block_blend
LUMOCONV2_ISA_END
}  // namespace lumoconv2

#endif
#endif
