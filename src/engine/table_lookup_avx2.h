// Byte look-ups in 256-entry tables with AVX2 byte shuffles, and the byte-plane
// transposition around them. Included only by *_avx2.cc files (everything is
// in an unnamed namespace, one copy per file).
#ifndef LUMOCONV2_ENGINE_TABLE_LOOKUP_AVX2_H
#define LUMOCONV2_ENGINE_TABLE_LOOKUP_AVX2_H

#include <immintrin.h>

#include <cstdint>

namespace lumoconv2 {
namespace {

// Row j of a 256-byte table (entries 16 j .. 16 j + 15) in both 128-bit halves.
inline __m256i TableRow(const uint8_t* table, int j) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * j)));
}

// table[x] for 32 bytes as a tree: the 16 rows looked up by the low nibble,
// then pairs chosen by bit 4, 5, 6 and 7 of x (each moved to its byte's top
// bit). Rows below kZeroRows (even) must hold only zeros; they are skipped.
template <int kZeroRows = 0>
inline __m256i Lookup256(const uint8_t* table, __m256i x) {
  static_assert(kZeroRows % 2 == 0 && kZeroRows < 16, "whole row pairs");
  const __m256i lowNibble = _mm256_and_si256(x, _mm256_set1_epi8(15));
  __m256i level[8];
  const __m256i bit4 = _mm256_slli_epi16(x, 3);
  for (int j = 0; j < kZeroRows / 2; ++j) level[j] = _mm256_setzero_si256();
  for (int j = kZeroRows / 2; j < 8; ++j)
    level[j] = _mm256_blendv_epi8(_mm256_shuffle_epi8(TableRow(table, 2 * j), lowNibble),
                                  _mm256_shuffle_epi8(TableRow(table, 2 * j + 1), lowNibble), bit4);
  const __m256i bit5 = _mm256_slli_epi16(x, 2);
  for (int j = 0; j < 4; ++j) level[j] = _mm256_blendv_epi8(level[2 * j], level[2 * j + 1], bit5);
  const __m256i bit6 = _mm256_slli_epi16(x, 1);
  for (int j = 0; j < 2; ++j) level[j] = _mm256_blendv_epi8(level[2 * j], level[2 * j + 1], bit6);
  return _mm256_blendv_epi8(level[0], level[1], x);
}

// 4 x 8 pixel words as byte planes: plane[c] holds byte c of the 32 pixels.
// Within each 128-bit half the bytes are transposed to channel-major order,
// and 32-bit and 64-bit unpacks then gather each channel into one vector in
// block order: pixels 0-3, 8-11, 16-19, 24-27 | 4-7, 12-15, 20-23, 28-31.
// FromBytePlanes runs the same steps backwards.
inline __m256i ChannelMajor() {
  return _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10,
                          14, 3, 7, 11, 15);
}

inline void ToBytePlanes(const __m256i px[4], __m256i plane[4]) {
  __m256i q[4];
  for (int k = 0; k < 4; ++k) q[k] = _mm256_shuffle_epi8(px[k], ChannelMajor());
  const __m256i lo01 = _mm256_unpacklo_epi32(q[0], q[1]), hi01 = _mm256_unpackhi_epi32(q[0], q[1]);
  const __m256i lo23 = _mm256_unpacklo_epi32(q[2], q[3]), hi23 = _mm256_unpackhi_epi32(q[2], q[3]);
  plane[0] = _mm256_unpacklo_epi64(lo01, lo23);
  plane[1] = _mm256_unpackhi_epi64(lo01, lo23);
  plane[2] = _mm256_unpacklo_epi64(hi01, hi23);
  plane[3] = _mm256_unpackhi_epi64(hi01, hi23);
}

inline void FromBytePlanes(const __m256i plane[4], __m256i px[4]) {
  const __m256i bgLo = _mm256_unpacklo_epi32(plane[0], plane[1]), bgHi = _mm256_unpackhi_epi32(plane[0], plane[1]);
  const __m256i raLo = _mm256_unpacklo_epi32(plane[2], plane[3]), raHi = _mm256_unpackhi_epi32(plane[2], plane[3]);
  px[0] = _mm256_shuffle_epi8(_mm256_unpacklo_epi64(bgLo, raLo), ChannelMajor());
  px[1] = _mm256_shuffle_epi8(_mm256_unpackhi_epi64(bgLo, raLo), ChannelMajor());
  px[2] = _mm256_shuffle_epi8(_mm256_unpacklo_epi64(bgHi, raHi), ChannelMajor());
  px[3] = _mm256_shuffle_epi8(_mm256_unpackhi_epi64(bgHi, raHi), ChannelMajor());
}

}  // namespace
}  // namespace lumoconv2

#endif
