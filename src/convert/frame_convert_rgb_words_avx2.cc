// RGB565LE / RGB555LE rows <-> B,G,R,A, AVX2: 16 pixels per step in 16-bit
// lanes, the rounded scalings as the exact high-half products and shifts of
// frame_convert_rgb.h (WordScale). In-lane unpacks and packs move between
// pixel order and channel vectors.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include "convert/frame_convert_rgb.h"
#include "convert/lanes_avx2.h"

namespace lumoconv2::frame {
namespace {

using V = Avx2Lanes;

// One of the word scalings of frame_convert_rgb.h.
template <const WordScale& s>
__m256i Scale(__m256i v) {
  const __m256i n = _mm256_add_epi16(_mm256_mullo_epi16(v, _mm256_set1_epi16(s.mul)), _mm256_set1_epi16(s.add));
  return _mm256_srli_epi16(_mm256_mulhi_epu16(n, _mm256_set1_epi16(static_cast<short>(s.reciprocal))), s.shift);
}

template <bool k565>
void UnpackWords_avx2(const uint8_t* src, uint8_t* bgra, std::ptrdiff_t count) {
  const __m256i low5 = V::Set16(31), alpha = V::Set16(0xff00);
  std::ptrdiff_t x = 0;
  for (; x + 16 <= count; x += 16) {
    const __m256i w = V::Load(src + 2 * x);
    const __m256i b = Scale<kExpand5>(V::And(w, low5));
    const __m256i g =
        k565 ? Scale<kExpand6>(V::And(V::Shr<5>(w), V::Set16(63))) : Scale<kExpand5>(V::And(V::Shr<5>(w), low5));
    const __m256i r = Scale<kExpand5>(V::And(V::Shr<k565 ? 11 : 10>(w), low5));
    V::StoreZip16(bgra + 4 * x, V::Or(b, V::Shl<8>(g)), V::Or(r, alpha));
  }
  UnpackWordRange<k565>(src, bgra, x, count);
}

template <bool k565>
void PackWords_avx2(const uint8_t* bgra, uint8_t* dst, std::ptrdiff_t count) {
  const __m256i byte = _mm256_set1_epi32(0xff);
  // Channel c of 16 pixels as 16-bit lanes, in the order [0-3 8-11 | 4-7 12-15].
  auto channel = [&](__m256i p, __m256i q, int c) {
    const __m128i shift = _mm_cvtsi32_si128(8 * c);
    return _mm256_packus_epi32(_mm256_and_si256(_mm256_srl_epi32(p, shift), byte),
                               _mm256_and_si256(_mm256_srl_epi32(q, shift), byte));
  };
  std::ptrdiff_t x = 0;
  for (; x + 16 <= count; x += 16) {
    const __m256i p = V::Load(bgra + 4 * x), q = V::Load(bgra + 4 * x + 32);
    const __m256i b = Scale<kReduce5>(channel(p, q, 0)), r = Scale<kReduce5>(channel(p, q, 2));
    const __m256i g = channel(p, q, 1);
    const __m256i gw = V::Shl<5>(k565 ? Scale<kReduce6>(g) : Scale<kReduce5>(g));
    const __m256i w = V::Or(V::Or(V::Shl<k565 ? 11 : 10>(r), gw), b);
    V::Store(dst + 2 * x, _mm256_permute4x64_epi64(w, 0xd8));
  }
  PackWordRange<k565>(bgra, dst, x, count);
}

}  // namespace

extern const WordPixelRows kWordPixelRowsAvx2 = {{UnpackWords_avx2<false>, UnpackWords_avx2<true>},
                                                 {PackWords_avx2<false>, PackWords_avx2<true>}};

}  // namespace lumoconv2::frame

#endif
