// Plane rows, AVX2. Horizontal: 16 columns per step. Where the block's taps lie
// within 32 bytes, both taps come out of that window by byte shuffles and
// blend as a + ((2 (b - a) * 32 f) >> 16); otherwise 8 tap pairs per gather of
// 32-bit words at s + index[x], weighted with (1024 - f, f) by a 32-bit
// multiply-add. Vertical: 32 columns per step, the same formula as the
// shuffle path. Both equal ((1024 - f) a + f b) >> 10 exactly (arithmetic
// shifts floor).
#include "common/cpu.h"
#include "scale/plane_resize.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

namespace lumoconv2 {

namespace {

// 8 columns as 32-bit results; reads 4 bytes at each s + index.
inline __m256i Gather8(const uint8_t* s, const int32_t* index, const int32_t* fraction) {
  const __m256i idx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(index));
  const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(s), idx, 1);
  // Bytes 0 and 1 of each word to 16-bit lanes 0 and 1.
  const __m256i spread = _mm256_setr_epi8(0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1,  //
                                          0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1);
  const __m256i pairs = _mm256_shuffle_epi8(words, spread);
  const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fraction));
  const __m256i w = _mm256_or_si256(_mm256_slli_epi32(f, 16), _mm256_sub_epi32(_mm256_set1_epi32(1024), f));
  return _mm256_srai_epi32(_mm256_madd_epi16(pairs, w), 10);
}

inline __m128i Gather16(const uint8_t* s, const int32_t* index, const int32_t* fraction) {
  const __m256i a = Gather8(s, index, fraction), b = Gather8(s, index + 8, fraction + 8);
  const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);  // 16 results, in order
  return _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
}

// Bytes idx[c] (0..31) of the 32-byte window at w.
inline __m128i Pick(__m128i lo, __m128i hi, __m128i idx) {
  const __m128i sixteen = _mm_set1_epi8(16);
  const __m128i fromLo = _mm_shuffle_epi8(lo, _mm_or_si128(idx, _mm_cmpgt_epi8(idx, _mm_set1_epi8(15))));
  const __m128i fromHi = _mm_shuffle_epi8(hi, _mm_or_si128(_mm_sub_epi8(idx, sixteen), _mm_cmplt_epi8(idx, sixteen)));
  return _mm_or_si128(fromLo, fromHi);
}

inline __m128i Shuffle16(const uint8_t* s, const PlaneHBlock& k) {
  const uint8_t* w = s + k.base;
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 16));
  const __m128i a = Pick(lo, hi, _mm_loadu_si128(reinterpret_cast<const __m128i*>(k.idx)));
  const __m128i b = Pick(lo, hi, _mm_loadu_si128(reinterpret_cast<const __m128i*>(k.idx + 16)));
  const __m256i a16 = _mm256_cvtepu8_epi16(a), b16 = _mm256_cvtepu8_epi16(b);
  const __m256i d = _mm256_sub_epi16(b16, a16);
  const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k.weight));
  const __m256i v = _mm256_add_epi16(a16, _mm256_mulhi_epi16(_mm256_add_epi16(d, d), f));
  return _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

}  // namespace

void PlaneRowH_avx2(const uint8_t* s, int sw, std::size_t avail, uint8_t* m, const PlaneHTable& t) {
  // Columns x0..x0+15 with block k into m; false (nothing written) where the
  // plane ends too close for vector reads.
  const auto block = [&](int x0, const PlaneHBlock& k) {
    __m128i v;
    if (k.vector && static_cast<std::size_t>(k.base) + 32 <= avail) v = Shuffle16(s, k);
    else if (static_cast<std::size_t>(t.index[x0 + 15]) + 4 <= avail) v = Gather16(s, t.index + x0, t.fraction + x0);
    else return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(m + x0), v);
    return true;
  };
  int x = 0;
  if (sw >= 2) {
    while (x + 16 <= t.count && block(x, t.blocks[x / 16])) x += 16;
    // The last columns: the block that ends with them.
    if (x < t.count && x + 16 > t.count && t.count >= 16 && block(t.count - 16, t.blocks[t.count / 16])) x = t.count;
  }
  PlaneRowHTail(s, sw, m, t, x);
}

void PlaneRowV_avx2(const uint8_t* r0, const uint8_t* r1, int32_t f, uint8_t* d, int n) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i w = _mm256_set1_epi16(static_cast<short>(f * 32));
  int x = 0;
  for (; x + 32 <= n; x += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0 + x));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r1 + x));
    const __m256i alo = _mm256_unpacklo_epi8(a, zero), ahi = _mm256_unpackhi_epi8(a, zero);
    const __m256i dlo = _mm256_sub_epi16(_mm256_unpacklo_epi8(b, zero), alo);
    const __m256i dhi = _mm256_sub_epi16(_mm256_unpackhi_epi8(b, zero), ahi);
    const __m256i lo = _mm256_add_epi16(alo, _mm256_mulhi_epi16(_mm256_add_epi16(dlo, dlo), w));
    const __m256i hi = _mm256_add_epi16(ahi, _mm256_mulhi_epi16(_mm256_add_epi16(dhi, dhi), w));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), _mm256_packus_epi16(lo, hi));
  }
  PlaneRowV_c(r0 + x, r1 + x, f, d + x, n - x);
}

const PlaneRowFns kPlaneRowFns_avx2 = {PlaneRowH_avx2, PlaneRowV_avx2};

}  // namespace lumoconv2

#endif
