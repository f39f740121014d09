// AVX2 scale kernels: the shared kernels of new_scale_passes_simd.h with two
// 128-bit lanes. Each tap pair is interleaved byte-wise and weighted with one
// multiply-add (p * a + q * b fits a signed 16-bit lane: weights <= 64,
// a + b <= 64).
#include "common/cpu.h"
#include "scale/new_scale_passes.h"
#include "scale/new_scale_passes_simd.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include <cstring>

namespace lumoconv2 {

namespace {

// The ISA description for the shared kernels: lane 0 holds positions t..t+15,
// lane 1 t+16..t+31 (with one lane, both hold t..t+15 and only lane 0 is stored).
struct Avx2 {
  using Vec = __m256i;
  using Weight = __m256i;  // a in the low byte, b in the high byte of each word
  static constexpr int kLanes = 2;
  static Weight MakeWeight(uint16_t a, uint16_t b) { return _mm256_set1_epi16(static_cast<short>(a | (b << 8))); }
  static Vec Load(const uint8_t* ptr, std::size_t laneBytes, int lanes) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ptr));
    if (lanes == 1) return _mm256_broadcastsi128_si256(lo);
    if (laneBytes == 16) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ptr));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(ptr + laneBytes)), 1);
  }
  static Vec Blend(Vec p, Vec q, Weight w) {
    const __m256i lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(p, q), w);
    const __m256i hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(p, q), w);
    return _mm256_packus_epi16(_mm256_srli_epi16(lo, 6), _mm256_srli_epi16(hi, 6));
  }
  static void Expand3(Vec r0, Vec r1, Vec r2, Vec* e) {
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4,
                                            5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    e[0] = _mm256_shuffle_epi8(r0, spread);
    e[1] = _mm256_shuffle_epi8(_mm256_alignr_epi8(r1, r0, 12), spread);
    e[2] = _mm256_shuffle_epi8(_mm256_alignr_epi8(r2, r1, 8), spread);
    e[3] = _mm256_shuffle_epi8(_mm256_srli_si256(r2, 4), spread);
  }
  static Vec Compress3(Vec v) {
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                          9, 10, 12, 13, 14, -1, -1, -1, -1);
    return _mm256_shuffle_epi8(v, pack);
  }
  static Vec Lo8(Vec a, Vec b) { return _mm256_unpacklo_epi8(a, b); }
  static Vec Hi8(Vec a, Vec b) { return _mm256_unpackhi_epi8(a, b); }
  static Vec Lo16(Vec a, Vec b) { return _mm256_unpacklo_epi16(a, b); }
  static Vec Hi16(Vec a, Vec b) { return _mm256_unpackhi_epi16(a, b); }
  static Vec Lo32(Vec a, Vec b) { return _mm256_unpacklo_epi32(a, b); }
  static Vec Hi32(Vec a, Vec b) { return _mm256_unpackhi_epi32(a, b); }
  static Vec Lo64(Vec a, Vec b) { return _mm256_unpacklo_epi64(a, b); }
  static Vec Hi64(Vec a, Vec b) { return _mm256_unpackhi_epi64(a, b); }
  static void Store16(uint8_t* o, std::size_t laneOffset, Vec v, int lanes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(v));
    if (lanes > 1) _mm_storeu_si128(reinterpret_cast<__m128i*>(o + laneOffset), _mm256_extracti128_si256(v, 1));
  }
  static void Store12(uint8_t* o, std::size_t laneOffset, Vec v, int lanes) {
    Store12Lane(o, _mm256_castsi256_si128(v));
    if (lanes > 1) Store12Lane(o + laneOffset, _mm256_extracti128_si256(v, 1));
  }
  static void Store12Lane(uint8_t* o, __m128i v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), v);
    const int32_t hi = _mm_extract_epi32(v, 2);
    std::memcpy(o + 8, &hi, 4);
  }
};

}  // namespace

void ScaleLines1_avx2(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                      unsigned lines, unsigned run, uint8_t* out, std::size_t outStride) {
  ScaleLines1<Avx2>(p, q, a, b, lines, run, out, outStride);
}

void ScaleLines3_avx2(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                      unsigned lines, unsigned run, uint8_t* out, std::size_t outStride) {
  ScaleLines3<Avx2>(p, q, a, b, lines, run, out, outStride);
}

void ScaleLines4_avx2(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                      unsigned lines, unsigned run, uint8_t* out, std::size_t outStride) {
  const unsigned whole = ScaleLines4<Avx2>(p, q, a, b, lines, run, out, outStride);
  // The last 4 positions of a run that is not a multiple of 8: the model's formula.
  ScaleLinesTail<4>(p, q, a, b, 0, lines, whole, run, out, outStride);
}

}  // namespace lumoconv2

#endif
