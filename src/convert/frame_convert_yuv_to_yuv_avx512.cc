// Y'CbCr -> Y'CbCr rows, AVX-512: the scalar code of frame_convert_yuv_to_yuv.h
// compiled for AVX-512, which the compiler vectorises on 512-bit registers
// (exact integer arithmetic, so the bytes are the scalar model's); chroma
// resampling as the AVX2 build, with column merges and splits 64 outputs
// per step.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include "convert/frame_convert_yuv_to_yuv.h"

namespace lumoconv2::frame {
namespace {

// Outputs [0, n) of a column merge, n a multiple of 64 and at most the
// source's whole pairs; returns n. As the AVX2 build's.
std::ptrdiff_t MergeColumns(uint8_t* out, const uint8_t* in0, const uint8_t* in1, std::ptrdiff_t pairs,
                            bool mergeRows) {
  const __m512i ones = _mm512_set1_epi8(1), low = _mm512_set1_epi16(1);
  const __m512i order = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);
  auto sums = [&](const uint8_t* p) { return _mm512_maddubs_epi16(_mm512_loadu_si512(p), ones); };
  // s / 2^k, halves to even: (s + 2^(k-1) - 1 + (s >> k & 1)) >> k.
  auto round = [&](__m512i s) {
    if (mergeRows) {
      const __m512i odd = _mm512_and_si512(_mm512_srli_epi16(s, 2), low);
      return _mm512_srli_epi16(_mm512_add_epi16(_mm512_add_epi16(s, low), odd), 2);
    }
    return _mm512_srli_epi16(_mm512_add_epi16(s, _mm512_and_si512(_mm512_srli_epi16(s, 1), low)), 1);
  };
  std::ptrdiff_t i = 0;
  for (; i + 64 <= pairs; i += 64) {
    __m512i s0 = sums(in0 + 2 * i), s1 = sums(in0 + 2 * i + 64);
    if (mergeRows) {
      s0 = _mm512_add_epi16(s0, sums(in1 + 2 * i));
      s1 = _mm512_add_epi16(s1, sums(in1 + 2 * i + 64));
    }
    const __m512i bytes = _mm512_packus_epi16(round(s0), round(s1));  // 64-bit groups 0 4 1 5 2 6 3 7
    _mm512_storeu_si512(out + i, _mm512_permutexvar_epi64(order, bytes));
  }
  return i;
}

// Outputs [0, n) of a column split (each sample twice), n a multiple of 64
// and at most count; returns n.
std::ptrdiff_t SplitColumns(uint8_t* out, const uint8_t* in, std::ptrdiff_t count) {
  std::ptrdiff_t i = 0;
  for (; i + 64 <= count; i += 64) {
    const __m512i v = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i / 2)));
    _mm512_storeu_si512(out + i, _mm512_or_si512(v, _mm512_slli_epi16(v, 8)));
  }
  return i;
}

}  // namespace

extern const YuvMapRows kYuvMapRowsAvx512 = LUMOCONV2_YUV_MAP_ROWS;

void ResampleChromaRow_avx512(uint8_t* out, std::ptrdiff_t outCount, const uint8_t* in0, const uint8_t* in1,
                              std::ptrdiff_t inCount, Horizontal h, bool mergeRows) {
  ResampleChromaRangeWith(MergeColumns, SplitColumns, out, outCount, in0, in1, inCount, h, mergeRows);
}

}  // namespace lumoconv2::frame

#endif
