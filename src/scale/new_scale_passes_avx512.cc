// AVX-512 scale kernel at 4 bytes per pixel: the shared kernel of
// new_scale_passes_simd.h with four 128-bit lanes, 16 positions x 4 lines per
// step. Each tap pair is interleaved byte-wise and weighted with one
// multiply-add, as in the AVX2 kernels; the last run % 16 positions go to the
// AVX2 kernel.
#include "common/cpu.h"
#include "scale/new_scale_passes.h"
#include "scale/new_scale_passes_simd.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

namespace lumoconv2 {

namespace {

// The ISA description for the shared kernel: lane l holds positions 4l..4l+3
// of a step.
struct Avx512 {
  using Vec = __m512i;
  using Weight = __m512i;  // a in the low byte, b in the high byte of each word
  static constexpr int kLanes = 4;
  static Weight MakeWeight(uint16_t a, uint16_t b) { return _mm512_set1_epi16(static_cast<short>(a | (b << 8))); }
  static Vec Load(const uint8_t* ptr, std::size_t, int) { return _mm512_loadu_si512(ptr); }
  static Vec Blend(Vec p, Vec q, Weight w) {
    const __m512i lo = _mm512_maddubs_epi16(_mm512_unpacklo_epi8(p, q), w);
    const __m512i hi = _mm512_maddubs_epi16(_mm512_unpackhi_epi8(p, q), w);
    return _mm512_packus_epi16(_mm512_srli_epi16(lo, 6), _mm512_srli_epi16(hi, 6));
  }
  static Vec Lo32(Vec a, Vec b) { return _mm512_unpacklo_epi32(a, b); }
  static Vec Hi32(Vec a, Vec b) { return _mm512_unpackhi_epi32(a, b); }
  static Vec Lo64(Vec a, Vec b) { return _mm512_unpacklo_epi64(a, b); }
  static Vec Hi64(Vec a, Vec b) { return _mm512_unpackhi_epi64(a, b); }
  static void Store16(uint8_t* o, std::size_t laneOffset, Vec v, int) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm512_castsi512_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + laneOffset), _mm512_extracti32x4_epi32(v, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * laneOffset), _mm512_extracti32x4_epi32(v, 2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 3 * laneOffset), _mm512_extracti32x4_epi32(v, 3));
  }
};

}  // namespace

void ScaleLines4_avx512(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                        unsigned lines, unsigned run, uint8_t* out, std::size_t outStride) {
  const unsigned whole = ScaleLines4<Avx512>(p, q, a, b, lines, run, out, outStride);
  if (whole == run) return;
  const uint8_t* pr[kMaxScaleLines];
  const uint8_t* qr[kMaxScaleLines];
  for (unsigned k = 0; k < lines; ++k) {
    pr[k] = p[k] + std::size_t{whole} * 4;
    qr[k] = q[k] + std::size_t{whole} * 4;
  }
  ScaleLines4_avx2(pr, qr, a, b, lines, run - whole, out + std::size_t{whole} * outStride, outStride);
}

}  // namespace lumoconv2

#endif
