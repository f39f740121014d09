// Byte look-ups in 256-entry tables with two-table byte permutes (VBMI), and
// the byte-plane transposition of 64 pixels around them. Included only by
// *_avx512.cc files (everything is in an unnamed namespace, one copy per file).
#ifndef LUMOCONV2_ENGINE_TABLE_LOOKUP_AVX512_H
#define LUMOCONV2_ENGINE_TABLE_LOOKUP_AVX512_H

#include <immintrin.h>

#include <cstdint>

namespace lumoconv2 {
namespace {

// A 256-byte table as four registers, loaded once before a loop.
struct ByteTable256 {
  __m512i quarter[4];
  explicit ByteTable256(const uint8_t* table) {
    for (int q = 0; q < 4; ++q) quarter[q] = _mm512_loadu_si512(table + 64 * q);
  }
};

// table[x] for 64 bytes: entries 0..127 and 128..255 each by one permute of
// two registers (bits 0..6 of x), chosen by bit 7.
inline __m512i Lookup256(const ByteTable256& t, __m512i x) {
  const __m512i low = _mm512_permutex2var_epi8(t.quarter[0], x, t.quarter[1]);
  const __m512i high = _mm512_permutex2var_epi8(t.quarter[2], x, t.quarter[3]);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high);
}

// The bytes of one position in every pixel (byte c of each 4-byte group).
constexpr __mmask64 kPixelByte[4] = {0x1111111111111111u, 0x2222222222222222u, 0x4444444444444444u,
                                     0x8888888888888888u};
constexpr __mmask64 kColourBytes = ~kPixelByte[3];

// tables[j][x] for the bytes of lanes[j] (disjoint masks) of pixel-ordered
// bytes x, the other bytes kept. Each permute writes only its lanes and
// passes the rest of its index operand through, so one chain covers the low
// entries of every table and one the high entries.
template <int kTables>
inline __m512i LookupLanes(const ByteTable256 (&tables)[kTables], const __mmask64 (&lanes)[kTables], __m512i x) {
  __m512i low = x, high = x;
  __mmask64 all = 0;
  for (int j = 0; j < kTables; ++j) {
    low = _mm512_mask2_permutex2var_epi8(tables[j].quarter[0], low, lanes[j], tables[j].quarter[1]);
    high = _mm512_mask2_permutex2var_epi8(tables[j].quarter[2], high, lanes[j], tables[j].quarter[3]);
    all |= lanes[j];
  }
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(x) & all, low, high);
}

// Indices that take byte c0 of 32 pixels (the two registers a, b of 16
// pixels) into bytes 0..31 and byte c1 into bytes 32..63.
inline __m512i ChannelPairIndices(int c0, int c1) {
  alignas(64) int8_t index[64];
  for (int j = 0; j < 32; ++j) {
    index[j] = static_cast<int8_t>(4 * j + c0);
    index[32 + j] = static_cast<int8_t>(4 * j + c1);
  }
  return _mm512_load_si512(index);
}

// Indices that interleave two registers of channel pairs (as ChannelPairIndices
// makes them: bg = B | G, ra = R | A of 32 pixels) back into 16 pixels, the
// first 16 (`upper` false) or the last 16.
inline __m512i PixelIndices(bool upper) {
  alignas(64) int8_t index[64];
  const int base = upper ? 16 : 0;
  for (int p = 0; p < 16; ++p) {
    index[4 * p + 0] = static_cast<int8_t>(base + p);
    index[4 * p + 1] = static_cast<int8_t>(32 + base + p);
    index[4 * p + 2] = static_cast<int8_t>(64 + base + p);
    index[4 * p + 3] = static_cast<int8_t>(96 + base + p);
  }
  return _mm512_load_si512(index);
}

// The low 256 bits of a and b (`high` false), or their high 256 bits, as one
// register. (One two-register qword permute: GCC 12 warns on the 128-bit lane
// shuffle's undefined merge operand.)
inline __m512i Halves256(__m512i a, __m512i b, bool high) {
  const __m512i index = high ? _mm512_setr_epi64(4, 5, 6, 7, 12, 13, 14, 15) : _mm512_setr_epi64(0, 1, 2, 3, 8, 9, 10, 11);
  return _mm512_permutex2var_epi64(a, index, b);
}

// 64 pixels (px[0..3], 16 each) as byte planes in pixel order: plane[c] holds
// byte c of every pixel.
struct BytePlanes {
  __m512i bg = ChannelPairIndices(0, 1), ra = ChannelPairIndices(2, 3);
  __m512i lower = PixelIndices(false), upper = PixelIndices(true);

  void Split(const __m512i px[4], __m512i plane[4]) const {
    const __m512i bg01 = _mm512_permutex2var_epi8(px[0], bg, px[1]);
    const __m512i bg23 = _mm512_permutex2var_epi8(px[2], bg, px[3]);
    const __m512i ra01 = _mm512_permutex2var_epi8(px[0], ra, px[1]);
    const __m512i ra23 = _mm512_permutex2var_epi8(px[2], ra, px[3]);
    plane[0] = Halves256(bg01, bg23, false);
    plane[1] = Halves256(bg01, bg23, true);
    plane[2] = Halves256(ra01, ra23, false);
    plane[3] = Halves256(ra01, ra23, true);
  }
  // Byte 0 of the 64 pixels.
  __m512i Blue(const __m512i px[4]) const {
    return Halves256(_mm512_permutex2var_epi8(px[0], bg, px[1]),
                                _mm512_permutex2var_epi8(px[2], bg, px[3]), false);
  }
  void Join(const __m512i plane[4], __m512i px[4]) const {
    const __m512i bg01 = Halves256(plane[0], plane[1], false);
    const __m512i bg23 = Halves256(plane[0], plane[1], true);
    const __m512i ra01 = Halves256(plane[2], plane[3], false);
    const __m512i ra23 = Halves256(plane[2], plane[3], true);
    px[0] = _mm512_permutex2var_epi8(bg01, lower, ra01);
    px[1] = _mm512_permutex2var_epi8(bg01, upper, ra01);
    px[2] = _mm512_permutex2var_epi8(bg23, lower, ra23);
    px[3] = _mm512_permutex2var_epi8(bg23, upper, ra23);
  }
};

}  // namespace
}  // namespace lumoconv2

#endif
