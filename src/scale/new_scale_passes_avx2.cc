// 4 bytes per pixel, AVX2: 8 positions x 4 lines per step. Each tap pair is
// interleaved byte-wise and weighted with one multiply-add (p * a + q * b fits
// a signed 16-bit lane: weights <= 64, a + b <= 64); the transpose stays inside
// each 128-bit half, so half 0 holds positions t..t+3 and half 1 t+4..t+7.
#include "common/cpu.h"
#include "scale/new_scale_passes.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

namespace lumoconv2 {

namespace {

inline __m256i Blend8(const uint8_t* p, const uint8_t* q, uint16_t packedWeights) {
  const __m256i w = _mm256_set1_epi16(static_cast<short>(packedWeights));
  const __m256i vp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i vq = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
  const __m256i lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(vp, vq), w);
  const __m256i hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(vp, vq), w);
  return _mm256_packus_epi16(_mm256_srli_epi16(lo, 6), _mm256_srli_epi16(hi, 6));
}

inline void Store2(uint8_t* o, std::size_t halfOffset, __m256i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(v));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o + halfOffset), _mm256_extracti128_si256(v, 1));
}

}  // namespace

void ScaleLines4_avx2(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                      unsigned lines, unsigned run, uint8_t* out, std::size_t outStride) {
  uint16_t w[kMaxScaleLines];  // a in the low byte, b in the high byte
  for (unsigned k = 0; k < lines; ++k) w[k] = static_cast<uint16_t>(a[k] | (b[k] << 8));
  const std::size_t half = 4 * outStride;
  unsigned t = 0;
  for (; t + 8 <= run; t += 8) {
    const std::size_t off = std::size_t{t} * 4;
    uint8_t* o = out + std::size_t{t} * outStride;
    for (unsigned k = 0; k < lines; k += 4, o += 16) {
      const __m256i r0 = Blend8(p[k] + off, q[k] + off, w[k]);
      const __m256i r1 = Blend8(p[k + 1] + off, q[k + 1] + off, w[k + 1]);
      const __m256i r2 = Blend8(p[k + 2] + off, q[k + 2] + off, w[k + 2]);
      const __m256i r3 = Blend8(p[k + 3] + off, q[k + 3] + off, w[k + 3]);
      const __m256i t0 = _mm256_unpacklo_epi32(r0, r1), t1 = _mm256_unpacklo_epi32(r2, r3);
      const __m256i t2 = _mm256_unpackhi_epi32(r0, r1), t3 = _mm256_unpackhi_epi32(r2, r3);
      Store2(o, half, _mm256_unpacklo_epi64(t0, t1));
      Store2(o + outStride, half, _mm256_unpackhi_epi64(t0, t1));
      Store2(o + 2 * outStride, half, _mm256_unpacklo_epi64(t2, t3));
      Store2(o + 3 * outStride, half, _mm256_unpackhi_epi64(t2, t3));
    }
  }
  // The last 4 positions of a run that is not a multiple of 8: the model's formula.
  for (; t < run; ++t)
    for (unsigned k = 0; k < lines; ++k)
      for (unsigned c = 0; c < 4; ++c)
        out[std::size_t{t} * outStride + k * 4 + c] = BlendTaps(p[k][t * 4 + c], q[k][t * 4 + c], a[k], b[k]);
}

}  // namespace lumoconv2

#endif
