// Packed 4:2:2 row pairs -> 4:2:0 planes, AVX2: 32 pixels per step. The luma
// and chroma bytes are split by 16-bit masks and shifts and packed; the two
// rows' chroma are averaged as bytes before U and V are separated.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include "convert/frame_convert_packed_rows.h"

namespace lumoconv2::frame {
namespace {

// Mean2 of each byte pair.
inline __m256i Mean2Bytes(__m256i a, __m256i b) {
  const __m256i up = _mm256_avg_epu8(a, b);
  const __m256i odd = _mm256_and_si256(_mm256_and_si256(_mm256_xor_si256(a, b), up), _mm256_set1_epi8(1));
  return _mm256_sub_epi8(up, odd);
}

template <bool chromaFirst>
void PackedPairRow_avx2(uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v, const uint8_t* m0, const uint8_t* m1,
                        std::ptrdiff_t width) {
  const __m256i low = _mm256_set1_epi16(0xff);
  // Bytes at even (low) or odd (high) positions of each 16-bit lane, as 16-bit values.
  auto lumaOf = [&](__m256i p) { return chromaFirst ? _mm256_srli_epi16(p, 8) : _mm256_and_si256(p, low); };
  auto chromaOf = [&](__m256i p) { return chromaFirst ? _mm256_and_si256(p, low) : _mm256_srli_epi16(p, 8); };
  auto load = [](const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); };
  // In-lane packs of two loads give 64-bit groups in the order 0 2 1 3.
  auto putLuma = [&](uint8_t* y, __m256i p0, __m256i p1) {
    const __m256i b = _mm256_packus_epi16(lumaOf(p0), lumaOf(p1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y), _mm256_permute4x64_epi64(b, 0xD8));
  };
  std::ptrdiff_t x = 0;
  for (; x + 32 <= width; x += 32) {
    const __m256i a0 = load(m0 + 2 * x), a1 = load(m0 + 2 * x + 32);
    const __m256i b0 = load(m1 + 2 * x), b1 = load(m1 + 2 * x + 32);
    putLuma(y0 + x, a0, a1);
    putLuma(y1 + x, b0, b1);
    // U V pairs of blocks [0-3, 8-11 | 4-7, 12-15], averaged over the rows.
    const __m256i c = Mean2Bytes(_mm256_packus_epi16(chromaOf(a0), chromaOf(a1)),
                                 _mm256_packus_epi16(chromaOf(b0), chromaOf(b1)));
    // Dwords U 0-3, U 8-11, V 0-3, V 8-11 | U 4-7, U 12-15, V 4-7, V 12-15.
    const __m256i split = _mm256_packus_epi16(_mm256_and_si256(c, low), _mm256_srli_epi16(c, 8));
    const __m256i uv = _mm256_permutevar8x32_epi32(split, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u + x / 2), _mm256_castsi256_si128(uv));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x / 2), _mm256_extracti128_si256(uv, 1));
  }
  PackedPairRange<chromaFirst>(y0, y1, u, v, m0, m1, x / 2, width);
}

// One packed row to and from planes: the scalar loops, which the compiler
// vectorises for AVX2.
template <bool chromaFirst>
void UnpackRow_avx2(const uint8_t* m, uint8_t* y, uint8_t* u, uint8_t* v, std::size_t count) {
  UnpackRange<chromaFirst>(m, y, u, v, 0, count);
}
template <bool chromaFirst>
void PackRow_avx2(uint8_t* m, const uint8_t* y, const uint8_t* u, const uint8_t* v, std::size_t count) {
  PackRange<chromaFirst>(m, y, u, v, 0, count);
}

}  // namespace

extern const PackedPairRows kPackedPairRowsAvx2 = {PackedPairRow_avx2<false>, PackedPairRow_avx2<true>};
extern const PackedRows kPackedRowsAvx2 = {{UnpackRow_avx2<false>, UnpackRow_avx2<true>},
                                           {PackRow_avx2<false>, PackRow_avx2<true>}};

}  // namespace lumoconv2::frame

#endif
