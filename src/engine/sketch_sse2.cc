// SSE2 passes of the sketch looks.
#include "common/cpu.h"
#include "engine/sketch.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "engine/sketch_prefetch.h"

namespace lumoconv2 {

namespace {

// Grey levels of 4 pixels in 32-bit lanes: (29 B + 76 R) from the B/R words,
// 150 G from the G word.
inline __m128i Grey4(__m128i px) {
  const __m128i lowBytes = _mm_set1_epi32(0x00FF00FF);
  const __m128i weightsBR = _mm_set1_epi32((76 << 16) | 29);
  const __m128i weightG = _mm_set1_epi32(150);
  const __m128i br = _mm_madd_epi16(_mm_and_si128(px, lowBytes), weightsBR);
  const __m128i g = _mm_madd_epi16(_mm_and_si128(_mm_srli_epi32(px, 8), _mm_set1_epi32(255)), weightG);
  return _mm_srli_epi32(_mm_add_epi32(br, g), 8);
}

inline __m128i LoadPixels(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Grey levels of 16 pixels as bytes.
inline __m128i Grey16(const uint8_t* p) {
  const __m128i g01 = _mm_packs_epi32(Grey4(LoadPixels(p)), Grey4(LoadPixels(p + 16)));
  const __m128i g23 = _mm_packs_epi32(Grey4(LoadPixels(p + 32)), Grey4(LoadPixels(p + 48)));
  return _mm_packus_epi16(g01, g23);
}

}  // namespace

// 16 pixels per step: plane = 255 - grey.
void SketchNegative_sse2(const uint8_t* frame, uint8_t* plane, std::size_t count) {
  const __m128i all = _mm_set1_epi8(static_cast<char>(-1));
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    PrefetchAhead(frame + i * 4, 64, count * 4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(plane + i), _mm_sub_epi8(all, Grey16(frame + i * 4)));
  }
  SketchNegative_c(frame + i * 4, plane + i, count - i);
}

// The finish passes work on chunks of up to 64 pixels in stages: vector
// arithmetic builds table indexes, a scalar loop does the look-ups (SSE2 has no
// gather), vector arithmetic continues from the looked-up bytes.
constexpr std::size_t kChunk = 64;

namespace {

// Byte 0 of 8 pixels as 16-bit lanes.
inline __m128i BlueBytes8(const uint8_t* p) {
  const __m128i low = _mm_set1_epi32(255);
  return _mm_packs_epi32(_mm_and_si128(LoadPixels(p), low), _mm_and_si128(LoadPixels(p + 16), low));
}

inline __m128i AlphaOf(__m128i px, bool opaque) {
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  return opaque ? alpha : _mm_and_si128(px, alpha);
}

}  // namespace

// 8 pixels per step: index blurred * 256 + grey, look-up of curve[Dodge], then
// the texture mixes in 16-bit lanes (every product and sum stays below 2^16).
void GraySketchFinish_sse2(uint8_t* frame, const uint8_t* plane, const uint8_t* mask0, const uint8_t* mask1,
                           std::size_t count, bool opaque) {
  const uint8_t* dodgeCurve = GraySketchDodgeCurve();
  const __m128i zero = _mm_setzero_si128();
  const __m128i k255 = _mm_set1_epi16(255);
  alignas(16) uint16_t index[kChunk];
  alignas(16) uint8_t looked[kChunk];
  std::size_t i = 0;
  while (count - i >= 8) {
    const std::size_t n = std::min<std::size_t>(kChunk, (count - i) & ~std::size_t{7});
    PrefetchAhead(mask0 + i * 4, n * 4, count * 4);
    PrefetchAhead(mask1 + i * 4, n * 4, count * 4);
    for (std::size_t j = 0; j < n; j += 8) {
      const uint8_t* p = frame + (i + j) * 4;
      const __m128i grey = _mm_packs_epi32(Grey4(LoadPixels(p)), Grey4(LoadPixels(p + 16)));
      const __m128i blurred =
          _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(plane + i + j)), zero);
      _mm_store_si128(reinterpret_cast<__m128i*>(index + j), _mm_or_si128(_mm_slli_epi16(blurred, 8), grey));
    }
    for (std::size_t j = 0; j < n; ++j) looked[j] = dodgeCurve[index[j]];
    for (std::size_t j = 0; j < n; j += 8) {
      uint8_t* p = frame + (i + j) * 4;
      const __m128i v = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(looked + j)), zero);
      const __m128i a = BlueBytes8(mask0 + (i + j) * 4);
      const __m128i m = BlueBytes8(mask1 + (i + j) * 4);
      const __m128i av = _mm_srli_epi16(_mm_mullo_epi16(a, v), 8);
      const __m128i t = _mm_srli_epi16(
          _mm_add_epi16(_mm_mullo_epi16(av, _mm_set1_epi16(50)), _mm_mullo_epi16(v, _mm_set1_epi16(78))), 7);
      const __m128i s =
          _mm_sub_epi16(k255, _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(k255, m), _mm_sub_epi16(k255, t)), 8));
      __m128i r = _mm_srli_epi16(
          _mm_add_epi16(_mm_mullo_epi16(s, _mm_set1_epi16(80)), _mm_mullo_epi16(t, _mm_set1_epi16(48))), 7);
      r = _mm_min_epi16(r, k255);
      const __m128i rr = _mm_or_si128(r, _mm_slli_epi16(r, 8));  // r in bytes 0 and 1 of each lane
      const __m128i px0 = LoadPixels(p), px1 = LoadPixels(p + 16);
      const __m128i out0 = _mm_or_si128(_mm_unpacklo_epi16(rr, r), AlphaOf(px0, opaque));
      const __m128i out1 = _mm_or_si128(_mm_unpackhi_epi16(rr, r), AlphaOf(px1, opaque));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out0);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), out1);
    }
    i += n;
  }
  GraySketchFinish_c(frame + i * 4, plane + i, mask0 + i * 4, mask1 + i * 4, count - i, opaque);
}

// 4 pixels per step: first-curve bytes by look-up (blue through the dodge pair
// table, green and red from the grey level), the o/v and mask-0 mixes in 16-bit
// lanes, second curves by word look-up, the mask-1 mix in 16-bit lanes.
void ColorSketchFinish_sse2(uint8_t* frame, const uint8_t* plane, const uint8_t* mask0, const uint8_t* mask1,
                            std::size_t count, bool opaque) {
  const uint8_t* dodgeFirst = ColorSketchDodgeFirstCurve();
  const SketchCurveWords& second = ColorSketchSecondWords();
  const __m128i zero = _mm_setzero_si128();
  const __m128i k255 = _mm_set1_epi16(255);
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  alignas(16) uint8_t grey[kChunk];
  alignas(16) uint32_t words[kChunk];
  std::size_t i = 0;
  while (count - i >= 16) {
    const std::size_t n = std::min<std::size_t>(kChunk, (count - i) & ~std::size_t{15});
    PrefetchAhead(mask0 + i * 4, n * 4, count * 4);
    PrefetchAhead(mask1 + i * 4, n * 4, count * 4);
    for (std::size_t j = 0; j < n; j += 16)
      _mm_store_si128(reinterpret_cast<__m128i*>(grey + j), Grey16(frame + (i + j) * 4));
    for (std::size_t j = 0; j < n; ++j) {
      const std::size_t at = i + j;
      words[j] = dodgeFirst[plane[at] << 8 | frame[at * 4]] | static_cast<uint32_t>(kColorSketchFirstCurve[grey[j]]) * 0x10100u;
    }
    for (std::size_t j = 0; j < n; j += 4) {
      const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(words + j));
      const __m128i o = LoadPixels(frame + (i + j) * 4);
      const __m128i a = LoadPixels(mask0 + (i + j) * 4);
      __m128i half[2];
      for (int k = 0; k < 2; ++k) {
        const __m128i vk = k ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero);
        const __m128i ok = k ? _mm_unpackhi_epi8(o, zero) : _mm_unpacklo_epi8(o, zero);
        // a in the high byte: the high half of mixed * (a << 8) is (mixed * a) >> 8.
        const __m128i aHigh = k ? _mm_unpackhi_epi8(zero, a) : _mm_unpacklo_epi8(zero, a);
        // o * 113 + v * 15 <= 255 * 113 + 230 * 15 (the first curve stays at
        // or below 230), so the mix never exceeds 252 and needs no limit.
        const __m128i mixed = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(ok, _mm_set1_epi16(113)), _mm_mullo_epi16(vk, _mm_set1_epi16(15))), 7);
        half[k] = _mm_mulhi_epu16(mixed, aHigh);
      }
      _mm_store_si128(reinterpret_cast<__m128i*>(words + j), _mm_packus_epi16(half[0], half[1]));
    }
    // The mixed bytes index the second curves one by one, read as bytes.
    const uint8_t* index = reinterpret_cast<const uint8_t*>(words);
    for (std::size_t j = 0; j < n; ++j)
      words[j] = second.channel[0][index[4 * j]] | second.channel[1][index[4 * j + 1]] |
                 second.channel[2][index[4 * j + 2]];
    for (std::size_t j = 0; j < n; j += 4) {
      uint8_t* p = frame + (i + j) * 4;
      const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(words + j));
      const __m128i m = LoadPixels(mask1 + (i + j) * 4);
      __m128i half[2];
      for (int k = 0; k < 2; ++k) {
        const __m128i vk = k ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero);
        const __m128i mk = k ? _mm_unpackhi_epi8(m, zero) : _mm_unpacklo_epi8(m, zero);
        // (255 - m) * v + m * m <= 65025: exact in unsigned 16-bit lanes.
        const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(k255, mk), vk), _mm_mullo_epi16(mk, mk));
        half[k] = _mm_srli_epi16(sum, 8);
      }
      const __m128i px = LoadPixels(p);
      const __m128i out = _mm_or_si128(_mm_and_si128(_mm_packus_epi16(half[0], half[1]), colour), AlphaOf(px, opaque));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
    }
    i += n;
  }
  ColorSketchFinish_c(frame + i * 4, plane + i, mask0 + i * 4, mask1 + i * 4, count - i, opaque);
}

}  // namespace lumoconv2
#endif
