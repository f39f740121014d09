// AVX2 passes of the sketch looks: the 64K pair tables read by gather, the
// other curves by byte-shuffle trees. Run row by row, each pass prefetches the
// next row's textures (finish) or frame pixels (negative) into L2.
#include "common/cpu.h"
#include "engine/sketch.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include "engine/sketch_prefetch.h"
#include "engine/table_lookup_avx2.h"

#include <cstdint>

namespace lumoconv2 {

namespace {

inline __m256i Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline __m256i Set32(int v) { return _mm256_set1_epi32(v); }

// Grey levels of 8 pixels: (29 B + 76 R) from the B/R words, 150 G from the G word.
inline __m256i Grey8(__m256i px) {
  const __m256i br = _mm256_madd_epi16(_mm256_and_si256(px, Set32(0x00FF00FF)), Set32((76 << 16) | 29));
  const __m256i g = _mm256_madd_epi16(_mm256_and_si256(_mm256_srli_epi32(px, 8), Set32(255)), Set32(150));
  return _mm256_srli_epi32(_mm256_add_epi32(br, g), 8);
}

inline __m256i AlphaOf(__m256i px, bool opaque) {
  const __m256i alpha = Set32(static_cast<int>(0xFF000000u));
  return opaque ? alpha : _mm256_and_si256(px, alpha);
}

// Blurred negative bytes of 8 pixels in 32-bit lanes.
inline __m256i Blurred8(const uint8_t* plane) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(plane)));
}

// 32 pixels as 4 x 8 pixel words: byte c (c = 0..2) through the second curve of
// channel c, byte 3 cleared.
void SecondCurves(__m256i* v) {
  __m256i plane[4];
  ToBytePlanes(v, plane);
  plane[0] = Lookup256(kColorSketchSecondBlue, plane[0]);
  plane[1] = Lookup256(kColorSketchSecondGreen, plane[1]);
  plane[2] = Lookup256(kColorSketchSecondRed, plane[2]);
  plane[3] = _mm256_setzero_si256();
  FromBytePlanes(plane, v);
}

// Bytes 0..255 in the 32-bit lanes of 4 x 8 pixels, packed in block order.
inline __m256i PackBlock(const __m256i* lanes) {
  return _mm256_packus_epi16(_mm256_packs_epi32(lanes[0], lanes[1]), _mm256_packs_epi32(lanes[2], lanes[3]));
}

}  // namespace

// 32 pixels per step: plane = 255 - grey.
void SketchNegative_avx2(const uint8_t* frame, uint8_t* plane, std::size_t count) {
  const __m256i all = _mm256_set1_epi8(static_cast<char>(-1));
  std::size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const uint8_t* p = frame + i * 4;
    PrefetchAhead(p, 128, count * 4);
    // Packs work within 128-bit halves: the words come out as pixel groups
    // 0-3, 8-11, 4-7, 12-15 (and 16.. alike); one dword permute restores the order.
    const __m256i g0 = _mm256_packs_epi32(Grey8(Load(p)), Grey8(Load(p + 32)));
    const __m256i g1 = _mm256_packs_epi32(Grey8(Load(p + 64)), Grey8(Load(p + 96)));
    const __m256i grey = _mm256_packus_epi16(g0, g1);
    const __m256i ordered = _mm256_permutevar8x32_epi32(grey, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(plane + i), _mm256_sub_epi8(all, ordered));
  }
  SketchNegative_c(frame + i * 4, plane + i, count - i);
}

// 16 pixels per step: curve[Dodge] by gather from the pair table, the texture
// mixes in 16-bit lanes (every product and sum stays below 2^16).
void GraySketchFinish_avx2(uint8_t* frame, const uint8_t* plane, const uint8_t* mask0, const uint8_t* mask1,
                           std::size_t count, bool opaque) {
  const int* dodgeCurve = reinterpret_cast<const int*>(GraySketchDodgeCurve());
  const __m256i low = Set32(255);
  const __m256i k255 = _mm256_set1_epi16(255);
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    uint8_t* p = frame + i * 4;
    PrefetchAhead(mask0 + i * 4, 64, count * 4);
    PrefetchAhead(mask1 + i * 4, 64, count * 4);
    const __m256i px0 = Load(p), px1 = Load(p + 32);
    const __m256i index0 = _mm256_or_si256(_mm256_slli_epi32(Blurred8(plane + i), 8), Grey8(px0));
    const __m256i index1 = _mm256_or_si256(_mm256_slli_epi32(Blurred8(plane + i + 8), 8), Grey8(px1));
    // Packing keeps 128-bit halves apart: the 16-bit lanes hold pixels 0-3, 8-11
    // | 4-7, 12-15, and the 16-to-32-bit unpacks at the end undo that order.
    const __m256i v = _mm256_packs_epi32(_mm256_and_si256(_mm256_i32gather_epi32(dodgeCurve, index0, 1), low),
                                         _mm256_and_si256(_mm256_i32gather_epi32(dodgeCurve, index1, 1), low));
    const __m256i a = _mm256_packs_epi32(_mm256_and_si256(Load(mask0 + i * 4), low),
                                         _mm256_and_si256(Load(mask0 + i * 4 + 32), low));
    const __m256i m = _mm256_packs_epi32(_mm256_and_si256(Load(mask1 + i * 4), low),
                                         _mm256_and_si256(Load(mask1 + i * 4 + 32), low));
    const __m256i av = _mm256_srli_epi16(_mm256_mullo_epi16(a, v), 8);
    const __m256i t = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(av, _mm256_set1_epi16(50)), _mm256_mullo_epi16(v, _mm256_set1_epi16(78))),
        7);
    const __m256i s = _mm256_sub_epi16(
        k255, _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(k255, m), _mm256_sub_epi16(k255, t)), 8));
    __m256i r = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(s, _mm256_set1_epi16(80)), _mm256_mullo_epi16(t, _mm256_set1_epi16(48))),
        7);
    r = _mm256_min_epi16(r, k255);
    const __m256i rr = _mm256_or_si256(r, _mm256_slli_epi16(r, 8));  // r in bytes 0 and 1 of each lane
    const __m256i out0 = _mm256_or_si256(_mm256_unpacklo_epi16(rr, r), AlphaOf(px0, opaque));
    const __m256i out1 = _mm256_or_si256(_mm256_unpackhi_epi16(rr, r), AlphaOf(px1, opaque));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), out0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32), out1);
  }
  GraySketchFinish_c(frame + i * 4, plane + i, mask0 + i * 4, mask1 + i * 4, count - i, opaque);
}

// 32 pixels per step: blue's first curve by gather from the dodge pair table,
// the grey level's by byte shuffles; the o/v and mask-0 mixes in 16-bit lanes,
// the second curves by byte shuffles, the mask-1 mix in 16-bit lanes.
void ColorSketchFinish_avx2(uint8_t* frame, const uint8_t* plane, const uint8_t* mask0, const uint8_t* mask1,
                            std::size_t count, bool opaque) {
  const int* dodgeFirst = reinterpret_cast<const int*>(ColorSketchDodgeFirstCurve());
  const __m256i zero = _mm256_setzero_si256();
  const __m256i k255w = _mm256_set1_epi16(255);
  const __m256i low = Set32(255);
  std::size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    uint8_t* p = frame + i * 4;
    PrefetchAhead(mask0 + i * 4, 128, count * 4);
    PrefetchAhead(mask1 + i * 4, 128, count * 4);
    __m256i o[4], v[4], grey[4];
    for (int q = 0; q < 4; ++q) {
      o[q] = Load(p + 32 * q);
      const __m256i dodgeIndex =
          _mm256_or_si256(_mm256_slli_epi32(Blurred8(plane + i + 8 * q), 8), _mm256_and_si256(o[q], low));
      v[q] = _mm256_and_si256(_mm256_i32gather_epi32(dodgeFirst, dodgeIndex, 1), low);
      grey[q] = Grey8(o[q]);
    }
    // First curve of the grey levels (block order, see ToBytePlanes), placed
    // at the green and red bytes of each pixel word.
    const __m256i fg = Lookup256<6>(kColorSketchFirstCurve, PackBlock(grey));  // 0 below 96
    const __m256i zgLo = _mm256_unpacklo_epi8(zero, fg), gzLo = _mm256_unpacklo_epi8(fg, zero);
    const __m256i zgHi = _mm256_unpackhi_epi8(zero, fg), gzHi = _mm256_unpackhi_epi8(fg, zero);
    v[0] = _mm256_or_si256(v[0], _mm256_unpacklo_epi16(zgLo, gzLo));
    v[1] = _mm256_or_si256(v[1], _mm256_unpackhi_epi16(zgLo, gzLo));
    v[2] = _mm256_or_si256(v[2], _mm256_unpacklo_epi16(zgHi, gzHi));
    v[3] = _mm256_or_si256(v[3], _mm256_unpackhi_epi16(zgHi, gzHi));
    // o * 113 + v * 15 <= 255 * 113 + 230 * 15 (the first curve stays at or
    // below 230), so the mix never exceeds 252 and needs no limit.
    const __m256i weights = _mm256_set1_epi16(static_cast<short>((15 << 8) | 113));
    for (int q = 0; q < 4; ++q) {
      const __m256i a = Load(mask0 + (i + 8 * q) * 4);
      __m256i half[2];
      for (int k = 0; k < 2; ++k) {
        const __m256i ov = k ? _mm256_unpackhi_epi8(o[q], v[q]) : _mm256_unpacklo_epi8(o[q], v[q]);
        // a in the high byte: the high half of mixed * (a << 8) is (mixed * a) >> 8.
        const __m256i aHigh = k ? _mm256_unpackhi_epi8(zero, a) : _mm256_unpacklo_epi8(zero, a);
        const __m256i mixed = _mm256_srli_epi16(_mm256_maddubs_epi16(ov, weights), 7);
        half[k] = _mm256_mulhi_epu16(mixed, aHigh);
      }
      v[q] = _mm256_packus_epi16(half[0], half[1]);
    }
    SecondCurves(v);
    for (int q = 0; q < 4; ++q) {
      const __m256i m = Load(mask1 + (i + 8 * q) * 4);
      __m256i half[2];
      for (int k = 0; k < 2; ++k) {
        const __m256i vk = k ? _mm256_unpackhi_epi8(v[q], zero) : _mm256_unpacklo_epi8(v[q], zero);
        const __m256i mk = k ? _mm256_unpackhi_epi8(m, zero) : _mm256_unpacklo_epi8(m, zero);
        // (255 - m) * v + m * m <= 65025: exact in unsigned 16-bit lanes.
        const __m256i sum =
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(k255w, mk), vk), _mm256_mullo_epi16(mk, mk));
        half[k] = _mm256_srli_epi16(sum, 8);
      }
      const __m256i colour = _mm256_and_si256(_mm256_packus_epi16(half[0], half[1]), Set32(0x00FFFFFF));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32 * q), _mm256_or_si256(colour, AlphaOf(o[q], opaque)));
    }
  }
  ColorSketchFinish_c(frame + i * 4, plane + i, mask0 + i * 4, mask1 + i * 4, count - i, opaque);
}

}  // namespace lumoconv2
#endif
