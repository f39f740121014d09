// AVX2 passes of the sketch looks: 8 pixels per step; the 64K pair tables and
// the first curve are read by gather.
#include "common/cpu.h"
#include "engine/sketch.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include <algorithm>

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

}  // namespace

// 32 pixels per step: plane = 255 - grey.
void SketchNegative_avx2(const uint8_t* frame, uint8_t* plane, std::size_t count) {
  const __m256i all = _mm256_set1_epi8(static_cast<char>(-1));
  std::size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const uint8_t* p = frame + i * 4;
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

void GraySketchFinish_avx2(uint8_t* frame, const uint8_t* plane, const uint8_t* mask0, const uint8_t* mask1,
                           std::size_t count, bool opaque) {
  const int* dodgeCurve = reinterpret_cast<const int*>(GraySketchDodgeCurve());
  const __m256i k255 = Set32(255);
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint8_t* p = frame + i * 4;
    const __m256i px = Load(p);
    const __m256i index = _mm256_or_si256(_mm256_slli_epi32(Blurred8(plane + i), 8), Grey8(px));
    const __m256i v = _mm256_and_si256(_mm256_i32gather_epi32(dodgeCurve, index, 1), k255);
    const __m256i a = _mm256_and_si256(Load(mask0 + i * 4), k255);
    const __m256i m = _mm256_and_si256(Load(mask1 + i * 4), k255);
    const __m256i av = _mm256_srli_epi16(_mm256_mullo_epi16(a, v), 8);
    const __m256i t =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(av, Set32(50)), _mm256_mullo_epi16(v, Set32(78))), 7);
    const __m256i s = _mm256_sub_epi16(
        k255, _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(k255, m), _mm256_sub_epi16(k255, t)), 8));
    __m256i r =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s, Set32(80)), _mm256_mullo_epi16(t, Set32(48))), 7);
    r = _mm256_min_epi16(r, k255);
    const __m256i grey3 = _mm256_or_si256(_mm256_or_si256(r, _mm256_slli_epi32(r, 8)), _mm256_slli_epi32(r, 16));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_or_si256(grey3, AlphaOf(px, opaque)));
  }
  GraySketchFinish_c(frame + i * 4, plane + i, mask0 + i * 4, mask1 + i * 4, count - i, opaque);
}

void ColorSketchFinish_avx2(uint8_t* frame, const uint8_t* plane, const uint8_t* mask0, const uint8_t* mask1,
                            std::size_t count, bool opaque) {
  static const SketchCurveWords firstWords = [] {
    SketchCurveWords w{};  // channel[0]: the first curve at the green and red bytes
    for (int v = 0; v < 256; ++v) w.channel[0][v] = static_cast<uint32_t>(kColorSketchFirstCurve[v]) * 0x10100u;
    return w;
  }();
  const int* dodgeFirst = reinterpret_cast<const int*>(ColorSketchDodgeFirstCurve());
  const int* firstGreenRed = reinterpret_cast<const int*>(firstWords.channel[0]);
  const SketchCurveWords& second = ColorSketchSecondWords();
  const __m256i zero = _mm256_setzero_si256();
  const __m256i k255w = _mm256_set1_epi16(255);
  const __m256i low = Set32(255);
  // Blocks of 64 pixels: the second curves are looked up by a scalar loop
  // between two vector stages (cheaper than three gathers per 8 pixels).
  alignas(32) uint32_t words[64];
  std::size_t i = 0;
  while (count - i >= 8) {
    const std::size_t n = std::min<std::size_t>(64, (count - i) & ~std::size_t{7});
    for (std::size_t j = 0; j < n; j += 8) {
      const uint8_t* p = frame + (i + j) * 4;
      const __m256i o = Load(p);
      const __m256i dodgeIndex =
          _mm256_or_si256(_mm256_slli_epi32(Blurred8(plane + i + j), 8), _mm256_and_si256(o, low));
      const __m256i v1 = _mm256_or_si256(_mm256_and_si256(_mm256_i32gather_epi32(dodgeFirst, dodgeIndex, 1), low),
                                         _mm256_i32gather_epi32(firstGreenRed, Grey8(o), 4));
      const __m256i a = Load(mask0 + (i + j) * 4);
      __m256i half[2];
      for (int k = 0; k < 2; ++k) {
        const __m256i vk = k ? _mm256_unpackhi_epi8(v1, zero) : _mm256_unpacklo_epi8(v1, zero);
        const __m256i ok = k ? _mm256_unpackhi_epi8(o, zero) : _mm256_unpacklo_epi8(o, zero);
        const __m256i ak = k ? _mm256_unpackhi_epi8(a, zero) : _mm256_unpacklo_epi8(a, zero);
        __m256i mixed = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(ok, _mm256_set1_epi16(113)),
                                                           _mm256_mullo_epi16(vk, _mm256_set1_epi16(15))),
                                          7);
        mixed = _mm256_min_epi16(mixed, k255w);
        half[k] = _mm256_srli_epi16(_mm256_mullo_epi16(mixed, ak), 8);
      }
      _mm256_store_si256(reinterpret_cast<__m256i*>(words + j), _mm256_packus_epi16(half[0], half[1]));
    }
    for (std::size_t j = 0; j < n; ++j) {
      const uint32_t w = words[j];
      words[j] = second.channel[0][w & 255] | second.channel[1][(w >> 8) & 255] | second.channel[2][(w >> 16) & 255];
    }
    for (std::size_t j = 0; j < n; j += 8) {
      uint8_t* p = frame + (i + j) * 4;
      const __m256i v4 = _mm256_load_si256(reinterpret_cast<const __m256i*>(words + j));
      const __m256i m = Load(mask1 + (i + j) * 4);
      __m256i half[2];
      for (int k = 0; k < 2; ++k) {
        const __m256i vk = k ? _mm256_unpackhi_epi8(v4, zero) : _mm256_unpacklo_epi8(v4, zero);
        const __m256i mk = k ? _mm256_unpackhi_epi8(m, zero) : _mm256_unpacklo_epi8(m, zero);
        // (255 - m) * v + m * m <= 65025: exact in unsigned 16-bit lanes.
        const __m256i sum =
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(k255w, mk), vk), _mm256_mullo_epi16(mk, mk));
        half[k] = _mm256_srli_epi16(sum, 8);
      }
      const __m256i colour = _mm256_and_si256(_mm256_packus_epi16(half[0], half[1]), Set32(0x00FFFFFF));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_or_si256(colour, AlphaOf(Load(p), opaque)));
    }
    i += n;
  }
  ColorSketchFinish_c(frame + i * 4, plane + i, mask0 + i * 4, mask1 + i * 4, count - i, opaque);
}

}  // namespace lumoconv2
#endif
