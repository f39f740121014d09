// Y'CbCr -> Y'CbCr rows and chroma resampling, AVX2: the scalar code of
// frame_convert_yuv_to_yuv.h compiled for AVX2, which the compiler vectorises
// (exact integer arithmetic, so the bytes are the scalar model's), and
// samples merged across columns in 16-bit lanes, 32 outputs per step (pair
// sums by one unsigned-by-one multiply-add, VPMADDUBSW, per load) or split
// (each byte widened and doubled into both halves of its 16-bit lane).
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include "convert/frame_convert_yuv_to_yuv.h"

namespace lumoconv2::frame {
namespace {

// Outputs [0, n) of a column merge, n a multiple of 32 and at most the
// source's whole pairs; returns n.
std::ptrdiff_t MergeColumns(uint8_t* out, const uint8_t* in0, const uint8_t* in1, std::ptrdiff_t pairs,
                            bool mergeRows) {
  const __m256i ones = _mm256_set1_epi8(1), low = _mm256_set1_epi16(1);
  auto sums = [&](const uint8_t* p) {
    return _mm256_maddubs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), ones);
  };
  // s / 2^k, halves to even: (s + 2^(k-1) - 1 + (s >> k & 1)) >> k.
  auto round = [&](__m256i s) {
    if (mergeRows) {
      const __m256i odd = _mm256_and_si256(_mm256_srli_epi16(s, 2), low);
      return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(s, low), odd), 2);
    }
    return _mm256_srli_epi16(_mm256_add_epi16(s, _mm256_and_si256(_mm256_srli_epi16(s, 1), low)), 1);
  };
  std::ptrdiff_t i = 0;
  for (; i + 32 <= pairs; i += 32) {
    __m256i s0 = sums(in0 + 2 * i), s1 = sums(in0 + 2 * i + 32);
    if (mergeRows) {
      s0 = _mm256_add_epi16(s0, sums(in1 + 2 * i));
      s1 = _mm256_add_epi16(s1, sums(in1 + 2 * i + 32));
    }
    const __m256i bytes = _mm256_packus_epi16(round(s0), round(s1));  // 64-bit groups 0 2 1 3
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute4x64_epi64(bytes, 0xd8));
  }
  return i;
}

// Outputs [0, n) of a column split (each sample twice), n a multiple of 32
// and at most count; returns n.
std::ptrdiff_t SplitColumns(uint8_t* out, const uint8_t* in, std::ptrdiff_t count) {
  std::ptrdiff_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const __m256i v = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i / 2)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_or_si256(v, _mm256_slli_epi16(v, 8)));
  }
  return i;
}

}  // namespace

extern const YuvMapRows kYuvMapRowsAvx2 = LUMOCONV2_YUV_MAP_ROWS;

void ResampleChromaRow_avx2(uint8_t* out, std::ptrdiff_t outCount, const uint8_t* in0, const uint8_t* in1,
                            std::ptrdiff_t inCount, Horizontal h, bool mergeRows) {
  ResampleChromaRangeWith(MergeColumns, SplitColumns, out, outCount, in0, in1, inCount, h, mergeRows);
}

}  // namespace lumoconv2::frame

#endif
