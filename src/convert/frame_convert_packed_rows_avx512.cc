// Packed 4:2:2 row pairs -> 4:2:0 planes, AVX-512: 64 pixels per step. One
// two-table byte permute (VPERMT2B) per row gathers its luma, another its U
// bytes into the low half and V bytes into the high half; the two rows'
// chroma are then averaged as bytes.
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

}  // namespace lumoconv2::frame

#endif
