// Packed 4:2:2 <-> YV12, AVX-512 implementations: 64 pixels per step, each
// plane's bytes gathered from (or spread into) two packed vectors by one
// two-table byte permute; the last partial step runs on masked loads and
// stores, so no row has a scalar tail.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include <cstdint>

#include "convert/packed422.h"

namespace lumoconv2::yuv {
namespace {

constexpr std::ptrdiff_t kStep = 64;  // pixels

// Byte permutes over the 128 bytes of 32 packed pixel pairs (a vector of the
// first 16 pairs, then one of the last 16). Packed -> planar: the 64 Y bytes
// of the pairs, and their 32 U then 32 V bytes. Planar -> packed: the packed
// bytes of pairs 0..15 and 16..31 from 64 Y bytes and 32 U then 32 V bytes.
struct Permutes {
  int8_t luma[64], chroma[64], packedLow[64], packedHigh[64];
};
template <class L>
constexpr Permutes MakePermutes() {
  Permutes t{};
  for (int j = 0; j < 32; ++j) {
    t.luma[2 * j] = static_cast<int8_t>(4 * j + L::kY0);
    t.luma[2 * j + 1] = static_cast<int8_t>(4 * j + L::kY1);
    t.chroma[j] = static_cast<int8_t>(4 * j + L::kU);
    t.chroma[32 + j] = static_cast<int8_t>(4 * j + L::kV);
    int8_t* out = j < 16 ? t.packedLow : t.packedHigh;
    const int at = 4 * (j % 16);
    out[at + L::kY0] = static_cast<int8_t>(2 * j);
    out[at + L::kY1] = static_cast<int8_t>(2 * j + 1);
    out[at + L::kU] = static_cast<int8_t>(64 + j);
    out[at + L::kV] = static_cast<int8_t>(96 + j);
  }
  return t;
}
template <class L>
alignas(64) constexpr Permutes kPermutes = MakePermutes<L>();

inline __m512i LoadPermute(const int8_t* p) { return _mm512_load_si512(p); }

// The low `bytes` bits set (none for bytes <= 0, all for bytes >= 64).
inline __mmask64 FirstBytes(std::ptrdiff_t bytes) {
  if (bytes <= 0) return 0;
  return bytes >= 64 ? ~__mmask64{0} : (__mmask64{1} << bytes) - 1;
}

// One step of n pixels (n = kStep, or a multiple of 16 below it for the last
// step of a row, which then reads and writes only its own bytes).
template <class L, bool kPartial>
inline void ToPlanarStep(const uint8_t* pa, const uint8_t* pb, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v,
                         std::ptrdiff_t n, __m512i luma, __m512i chroma) {
  __m512i a0, a1, b0, b1;
  if constexpr (kPartial) {
    const __mmask64 in0 = FirstBytes(2 * n), in1 = FirstBytes(2 * n - 64);
    a0 = _mm512_maskz_loadu_epi8(in0, pa), a1 = _mm512_maskz_loadu_epi8(in1, pa + 64);
    b0 = _mm512_maskz_loadu_epi8(in0, pb), b1 = _mm512_maskz_loadu_epi8(in1, pb + 64);
  } else {
    a0 = _mm512_loadu_si512(pa), a1 = _mm512_loadu_si512(pa + 64);
    b0 = _mm512_loadu_si512(pb), b1 = _mm512_loadu_si512(pb + 64);
  }
  const __m512i ya = _mm512_permutex2var_epi8(a0, luma, a1), yb = _mm512_permutex2var_epi8(b0, luma, b1);
  // (a + b + 1) >> 1 per byte, then the U bytes, then the V bytes.
  const __m512i c = _mm512_permutex2var_epi8(_mm512_avg_epu8(a0, b0), chroma, _mm512_avg_epu8(a1, b1));
  // (The zero-masking forms of the extract and the shuffle, with every lane
  // kept, are the plain instructions.)
  if constexpr (kPartial) {
    const __mmask64 out = FirstBytes(n), half = FirstBytes(n / 2);
    _mm512_mask_storeu_epi8(y0, out, ya);
    _mm512_mask_storeu_epi8(y1, out, yb);
    _mm512_mask_storeu_epi8(u, half, c);
    _mm512_mask_storeu_epi8(v, half, _mm512_maskz_shuffle_i64x2(0xff, c, c, 0xee));
  } else {
    _mm512_storeu_si512(y0, ya);
    _mm512_storeu_si512(y1, yb);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(u), _mm512_maskz_extracti64x4_epi64(0xf, c, 0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(v), _mm512_maskz_extracti64x4_epi64(0xf, c, 1));
  }
}

template <class L>
void ToPlanarRowPair(const uint8_t* upper, const uint8_t* lower, uint8_t* y0, uint8_t* y1, uint8_t* u,
                     uint8_t* v, std::ptrdiff_t count) {
  const __m512i luma = LoadPermute(kPermutes<L>.luma), chroma = LoadPermute(kPermutes<L>.chroma);
  std::ptrdiff_t x = 0;
  for (; x + kStep <= count; x += kStep)
    ToPlanarStep<L, false>(upper + 2 * x, lower + 2 * x, y0 + x, y1 + x, u + x / 2, v + x / 2, kStep, luma, chroma);
  if (x < count)
    ToPlanarStep<L, true>(upper + 2 * x, lower + 2 * x, y0 + x, y1 + x, u + x / 2, v + x / 2, count - x, luma,
                          chroma);
}

template <class L, bool kPartial>
inline void ToPackedStep(uint8_t* p, const uint8_t* y, const uint8_t* u, const uint8_t* v, std::ptrdiff_t n,
                         __m512i low, __m512i high) {
  __m512i yb, ub, vb;
  if constexpr (kPartial) {
    const __mmask64 half = FirstBytes(n / 2);
    yb = _mm512_maskz_loadu_epi8(FirstBytes(n), y);
    ub = _mm512_maskz_loadu_epi8(half, u), vb = _mm512_maskz_loadu_epi8(half, v);
  } else {
    yb = _mm512_loadu_si512(y);
    ub = _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(u)));
    vb = _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v)));
  }
  // The U bytes in the low 256 bits, the V bytes in the high ones.
  const __m512i uv = _mm512_maskz_shuffle_i64x2(0xff, ub, vb, 0x44);
  const __m512i p0 = _mm512_permutex2var_epi8(yb, low, uv), p1 = _mm512_permutex2var_epi8(yb, high, uv);
  if constexpr (kPartial) {
    _mm512_mask_storeu_epi8(p, FirstBytes(2 * n), p0);
    _mm512_mask_storeu_epi8(p + 64, FirstBytes(2 * n - 64), p1);
  } else {
    _mm512_storeu_si512(p, p0);
    _mm512_storeu_si512(p + 64, p1);
  }
}

template <class L>
void ToPackedRow(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v, std::ptrdiff_t count) {
  const __m512i low = LoadPermute(kPermutes<L>.packedLow), high = LoadPermute(kPermutes<L>.packedHigh);
  std::ptrdiff_t x = 0;
  for (; x + kStep <= count; x += kStep)
    ToPackedStep<L, false>(dst + 2 * x, y + x, u + x / 2, v + x / 2, kStep, low, high);
  if (x < count) ToPackedStep<L, true>(dst + 2 * x, y + x, u + x / 2, v + x / 2, count - x, low, high);
}

}  // namespace

void Yuy2ToYv12RowPair_avx512(const uint8_t* upper, const uint8_t* lower, uint8_t* y0, uint8_t* y1, uint8_t* u,
                              uint8_t* v, std::ptrdiff_t count) {
  ToPlanarRowPair<Yuy2Layout>(upper, lower, y0, y1, u, v, count);
}
void UyvyToYv12RowPair_avx512(const uint8_t* upper, const uint8_t* lower, uint8_t* y0, uint8_t* y1, uint8_t* u,
                              uint8_t* v, std::ptrdiff_t count) {
  ToPlanarRowPair<UyvyLayout>(upper, lower, y0, y1, u, v, count);
}
void Yv12ToYuy2Row_avx512(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                          std::ptrdiff_t count) {
  ToPackedRow<Yuy2Layout>(dst, y, u, v, count);
}
void Yv12ToUyvyRow_avx512(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                          std::ptrdiff_t count) {
  ToPackedRow<UyvyLayout>(dst, y, u, v, count);
}

}  // namespace lumoconv2::yuv

#endif
