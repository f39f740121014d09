// RGB layout rows, AVX2: 8 pixels per step. A 3-byte side moves its 24 bytes
// in 32-byte loads and stores and a dword permutation that gives each 128-bit
// lane 4 pixels; one in-lane byte shuffle per step does the rest. Those loads
// and stores reach 8 bytes past the step, so the steps stop 3 pixels before
// the row's end (a store's extra bytes are rewritten by the next step).
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include "convert/frame_convert_rgb_shuffle.h"

namespace lumoconv2::frame {

namespace {

// Pixel sizes are template arguments: with run-time sizes the stores (which
// may alias the shuffle description) made the compiler reload and test them on
// every step.
template <int S, int D>
void ShuffleRowOf(uint8_t* dst, const uint8_t* src, std::ptrdiff_t count, const ByteShuffle& s) {
  alignas(32) int8_t mask[32], alpha[32];
  for (int j = 0; j < 32; ++j) {
    const int lane = j & 15, p = lane / D, i = lane % D;
    const bool used = p < 4;  // a 3-byte output fills 12 bytes of a lane
    mask[j] = static_cast<int8_t>(used && s.from[i] >= 0 ? p * S + s.from[i] : -128);
    alpha[j] = static_cast<int8_t>(used && s.from[i] < 0 ? -1 : 0);
  }
  const __m256i m = _mm256_load_si256(reinterpret_cast<const __m256i*>(mask));
  const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(alpha));
  const __m256i spread = _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0), gather = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  constexpr std::ptrdiff_t slack = (S == 3 || D == 3) ? 3 : 0;
  auto step = [&](std::ptrdiff_t at) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + S * at));
    if constexpr (S == 3) v = _mm256_permutevar8x32_epi32(v, spread);
    v = _mm256_shuffle_epi8(v, m);
    if constexpr (S == 3) v = _mm256_or_si256(v, a);  // alpha only a 3-byte input lacks
    if constexpr (D == 3) v = _mm256_permutevar8x32_epi32(v, gather);
    return v;
  };
  auto put = [&](std::ptrdiff_t at, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + D * at), v);
  };
  std::ptrdiff_t x = 0;
  if constexpr (D == 3) {
    // Four steps' 24 bytes (6 dwords each) make three whole stores.
    const __m256i take = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 0, 1), from2 = _mm256_setr_epi32(2, 3, 4, 5, 0, 1, 2, 3);
    const __m256i from4 = _mm256_setr_epi32(4, 5, 0, 1, 2, 3, 4, 5);
    constexpr std::ptrdiff_t loadSlack = S == 3 ? 3 : 0;
    for (; x + 32 + loadSlack <= count; x += 32) {
      const __m256i v0 = step(x), v1 = step(x + 8), v2 = step(x + 16), v3 = step(x + 24);
      __m256i* out = reinterpret_cast<__m256i*>(dst + 3 * x);
      _mm256_storeu_si256(out, _mm256_blend_epi32(v0, _mm256_permutevar8x32_epi32(v1, take), 0xC0));
      _mm256_storeu_si256(out + 1, _mm256_blend_epi32(_mm256_permutevar8x32_epi32(v1, from2),
                                                      _mm256_permutevar8x32_epi32(v2, from2), 0xF0));
      _mm256_storeu_si256(out + 2, _mm256_blend_epi32(_mm256_permutevar8x32_epi32(v2, from4),
                                                      _mm256_permutevar8x32_epi32(v3, from4), 0xFC));
    }
  } else {
    for (; x + 32 + slack <= count; x += 32) {  // four loads ahead of their stores
      const __m256i v0 = step(x), v1 = step(x + 8), v2 = step(x + 16), v3 = step(x + 24);
      put(x, v0);
      put(x + 8, v1);
      put(x + 16, v2);
      put(x + 24, v3);
    }
  }
  for (; x + 8 + slack <= count; x += 8) put(x, step(x));
  ShuffleRangeOf<S, D>(dst, src, x, count, s);
}

}  // namespace

void ShuffleRow_avx2(uint8_t* dst, const uint8_t* src, std::ptrdiff_t count, const ByteShuffle& s) {
  if (s.srcBytes == 4 && s.dstBytes == 4) ShuffleRowOf<4, 4>(dst, src, count, s);
  else if (s.srcBytes == 4) ShuffleRowOf<4, 3>(dst, src, count, s);
  else if (s.dstBytes == 4) ShuffleRowOf<3, 4>(dst, src, count, s);
  else ShuffleRowOf<3, 3>(dst, src, count, s);
}

}  // namespace lumoconv2::frame

#endif
