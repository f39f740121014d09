// SSE2 tone ramp: the two mixes of 8 pixels per step in 16-bit lanes and their
// pair indexes by one multiply-add, then one scalar look-up of the output word
// per pixel (SSE2 has no gather), the words put back together in registers.
#include "common/cpu.h"
#include "engine/tone_ramp.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include <cstdint>

namespace lumoconv2 {

namespace {

// blueMix + 256 * redMix of 4 pixels as 32-bit lanes.
inline __m128i PairIndexes(__m128i raw, __m128i mask) {
  const __m128i blueRed = _mm_set1_epi32(0x00FF00FF);
  const __m128i px = _mm_and_si128(raw, blueRed);
  const __m128i mk = _mm_and_si128(mask, blueRed);
  // (80 * ((m * c) >> 8) + 48 * c) >> 7; every term stays below 2^15.
  const __m128i scaled = _mm_srli_epi16(_mm_mullo_epi16(px, mk), 8);
  const __m128i x = _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(scaled, _mm_set1_epi16(80)), _mm_mullo_epi16(px, _mm_set1_epi16(48))), 7);
  return _mm_madd_epi16(x, _mm_set1_epi32(1 | 256 << 16));
}

// The output words of 4 pair indexes.
inline __m128i LookUp4(const uint32_t* pairs, __m128i index) {
#if defined(__x86_64__) || defined(_M_X64)
  // Two indexes per 64-bit move.
  const uint64_t lo = static_cast<uint64_t>(_mm_cvtsi128_si64(index));
  const uint64_t hi = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(index, index)));
  const uint32_t i0 = static_cast<uint32_t>(lo), i1 = static_cast<uint32_t>(lo >> 32);
  const uint32_t i2 = static_cast<uint32_t>(hi), i3 = static_cast<uint32_t>(hi >> 32);
#else
  const uint32_t i0 = static_cast<uint32_t>(_mm_cvtsi128_si32(index));
  const uint32_t i1 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(index, 1)));
  const uint32_t i2 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(index, 2)));
  const uint32_t i3 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(index, 3)));
#endif
  const __m128i w0 = _mm_cvtsi32_si128(static_cast<int>(pairs[i0]));
  const __m128i w1 = _mm_cvtsi32_si128(static_cast<int>(pairs[i1]));
  const __m128i w2 = _mm_cvtsi32_si128(static_cast<int>(pairs[i2]));
  const __m128i w3 = _mm_cvtsi32_si128(static_cast<int>(pairs[i3]));
  return _mm_unpacklo_epi64(_mm_unpacklo_epi32(w0, w1), _mm_unpacklo_epi32(w2, w3));
}

}  // namespace

void ToneRampRun_sse2(uint8_t* frame, const uint8_t* mask, std::size_t count, bool opaque) {
  const uint32_t* pairs = ToneRampPairWords();
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  // Alpha of the result: 255, or the pixel's own.
  const __m128i keep = opaque ? _mm_setzero_si128() : alpha;
  const __m128i set = opaque ? alpha : _mm_setzero_si128();
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m128i* p = reinterpret_cast<__m128i*>(frame + i * 4);
    const __m128i* m = reinterpret_cast<const __m128i*>(mask + i * 4);
    const __m128i raw0 = _mm_loadu_si128(p), raw1 = _mm_loadu_si128(p + 1);
    const __m128i index0 = PairIndexes(raw0, _mm_loadu_si128(m));
    const __m128i index1 = PairIndexes(raw1, _mm_loadu_si128(m + 1));
    const __m128i out0 = _mm_or_si128(LookUp4(pairs, index0), _mm_or_si128(_mm_and_si128(raw0, keep), set));
    const __m128i out1 = _mm_or_si128(LookUp4(pairs, index1), _mm_or_si128(_mm_and_si128(raw1, keep), set));
    _mm_storeu_si128(p, out0);
    _mm_storeu_si128(p + 1, out1);
  }
  ToneRampRun_c(frame + i * 4, mask + i * 4, count - i, opaque);
}

}  // namespace lumoconv2
#endif
