// Packed 4:2:2 rows, AVX-512, 64 pixels per step: one row to and from planes,
// and row pairs to 4:2:0 planes. One two-table byte permute (VPERMT2B) per
// row gathers its luma, another its U bytes into the low half and V bytes
// into the high half (a row pair's chroma then averaged as bytes); packing
// runs the permutes the other way.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include "convert/frame_convert_packed_rows.h"

namespace lumoconv2::frame {
namespace {

// Mean2 of each byte pair: the rounded-up mean less the low bit of (a ^ b) & up.
inline __m512i Mean2Bytes(__m512i a, __m512i b) {
  const __m512i up = _mm512_avg_epu8(a, b);
  constexpr int kXorAnd = (0xf0 ^ 0xcc) & 0xaa;  // (a ^ b) & up
  const __m512i odd = _mm512_and_si512(_mm512_ternarylogic_epi32(a, b, up, kXorAnd), _mm512_set1_epi8(1));
  return _mm512_sub_epi8(up, odd);
}

// Indices into the 128 bytes of 64 pixels: their luma bytes, and the U then V
// bytes of their 32 macropixels.
struct PackedIndices {
  int8_t luma[64], chroma[64];
};
constexpr PackedIndices MakePackedIndices(bool chromaFirst) {
  const int ly = chromaFirst ? 1 : 0, lc = chromaFirst ? 0 : 1;
  PackedIndices t{};
  for (int k = 0; k < 64; ++k) {
    t.luma[k] = static_cast<int8_t>(2 * k + ly);
    t.chroma[k] = static_cast<int8_t>(4 * (k % 32) + lc + (k < 32 ? 0 : 2));
  }
  return t;
}
alignas(64) constexpr PackedIndices kPackedIndices[2] = {MakePackedIndices(false), MakePackedIndices(true)};

// Indices of the packed bytes of macropixels 16 h .. 16 h + 15 in the 64
// luma bytes (first table) and the 32 U then 32 V bytes (second table).
struct PackIndices {
  int8_t half[2][64];
};
constexpr PackIndices MakePackIndices(bool chromaFirst) {
  const int ly = chromaFirst ? 1 : 0;
  PackIndices t{};
  for (int h = 0; h < 2; ++h)
    for (int j = 0; j < 64; ++j) {
      const int i = 16 * h + j / 4, k = j % 4;
      const bool luma = (k & 1) == (ly & 1);
      t.half[h][j] = static_cast<int8_t>(luma ? 2 * i + k / 2 : 64 + 32 * (k / 2) + i);
    }
  return t;
}
alignas(64) constexpr PackIndices kPackIndices[2] = {MakePackIndices(false), MakePackIndices(true)};

template <bool chromaFirst>
void UnpackRow_avx512(const uint8_t* m, uint8_t* y, uint8_t* u, uint8_t* v, std::size_t count) {
  const PackedIndices& t = kPackedIndices[chromaFirst];
  const __m512i lumaIdx = _mm512_load_si512(t.luma), chromaIdx = _mm512_load_si512(t.chroma);
  std::size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const __m512i a = _mm512_loadu_si512(m + 4 * i), b = _mm512_loadu_si512(m + 4 * i + 64);
    _mm512_storeu_si512(y + 2 * i, _mm512_permutex2var_epi8(a, lumaIdx, b));
    const __m512i c = _mm512_permutex2var_epi8(a, chromaIdx, b);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(u + i), _mm512_castsi512_si256(c));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + i), _mm512_extracti64x4_epi64(c, 1));
  }
  UnpackRange<chromaFirst>(m, y, u, v, i, count);
}

template <bool chromaFirst>
void PackRow_avx512(uint8_t* m, const uint8_t* y, const uint8_t* u, const uint8_t* v, std::size_t count) {
  const PackIndices& t = kPackIndices[chromaFirst];
  const __m512i first = _mm512_load_si512(t.half[0]), second = _mm512_load_si512(t.half[1]);
  std::size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const __m512i luma = _mm512_loadu_si512(y + 2 * i);
    const __m512i chroma = _mm512_inserti64x4(
        _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + i))),
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i)), 1);
    _mm512_storeu_si512(m + 4 * i, _mm512_permutex2var_epi8(luma, first, chroma));
    _mm512_storeu_si512(m + 4 * i + 64, _mm512_permutex2var_epi8(luma, second, chroma));
  }
  PackRange<chromaFirst>(m, y, u, v, i, count);
}

template <bool chromaFirst>
void PackedPairRow_avx512(uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v, const uint8_t* m0, const uint8_t* m1,
                          std::ptrdiff_t width) {
  const PackedIndices& t = kPackedIndices[chromaFirst];
  const __m512i lumaIdx = _mm512_load_si512(t.luma), chromaIdx = _mm512_load_si512(t.chroma);
  std::ptrdiff_t x = 0;
  for (; x + 64 <= width; x += 64) {
    const __m512i a0 = _mm512_loadu_si512(m0 + 2 * x), a1 = _mm512_loadu_si512(m0 + 2 * x + 64);
    const __m512i b0 = _mm512_loadu_si512(m1 + 2 * x), b1 = _mm512_loadu_si512(m1 + 2 * x + 64);
    _mm512_storeu_si512(y0 + x, _mm512_permutex2var_epi8(a0, lumaIdx, a1));
    _mm512_storeu_si512(y1 + x, _mm512_permutex2var_epi8(b0, lumaIdx, b1));
    const __m512i c =
        Mean2Bytes(_mm512_permutex2var_epi8(a0, chromaIdx, a1), _mm512_permutex2var_epi8(b0, chromaIdx, b1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(u + x / 2), _mm512_castsi512_si256(c));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + x / 2), _mm512_extracti64x4_epi64(c, 1));
  }
  PackedPairRange<chromaFirst>(y0, y1, u, v, m0, m1, x / 2, width);
}

}  // namespace

extern const PackedPairRows kPackedPairRowsAvx512 = {PackedPairRow_avx512<false>, PackedPairRow_avx512<true>};
extern const PackedRows kPackedRowsAvx512 = {{UnpackRow_avx512<false>, UnpackRow_avx512<true>},
                                             {PackRow_avx512<false>, PackRow_avx512<true>}};

}  // namespace lumoconv2::frame

#endif
