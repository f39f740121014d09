// Byte arithmetic on AVX-512 registers through 16-bit lanes: the even and the
// odd bytes of a register each widened in place (no unpack, so no reordering
// to undo), and the per-byte high products the looks use. Included only by
// *_avx512.cc files (everything is in an unnamed namespace, one copy per file).
#ifndef LUMOCONV2_ENGINE_BYTE_LANES_AVX512_H
#define LUMOCONV2_ENGINE_BYTE_LANES_AVX512_H

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace lumoconv2 {
namespace {

constexpr __mmask64 kOddBytes = 0xaaaaaaaaaaaaaaaau;

// The even (odd) bytes of x as 16-bit lanes.
inline __m512i EvenBytes(__m512i x) { return _mm512_and_si512(x, _mm512_set1_epi16(0xff)); }
inline __m512i OddBytes(__m512i x) { return _mm512_srli_epi16(x, 8); }

// Bytes from the low 8 bits of the lanes of even and odd (the lanes' high bits
// dropped, as a byte store of the value would).
inline __m512i JoinBytes(__m512i even, __m512i odd) {
  return _mm512_mask_blend_epi8(kOddBytes, even, _mm512_slli_epi16(odd, 8));
}

// (a * b) >> 8 for every byte.
inline __m512i ByteProductHigh(__m512i a, __m512i b) {
  const __m512i even = _mm512_mulhi_epu16(_mm512_slli_epi16(a, 8), EvenBytes(b));
  const __m512i odd = _mm512_mulhi_epu16(_mm512_andnot_si512(_mm512_set1_epi16(0xff), a), OddBytes(b));
  return _mm512_or_si512(even, _mm512_slli_epi16(odd, 8));
}

// Runs out = step(f, m...) on the frame 16 pixels (one register) at a time,
// frame bytes f and the mask bytes m at the same offsets; the last pixels,
// fewer than 16, under a byte mask (masked loads read nothing past them).
template <class Step, class... Masks>
inline void ForEachRegister(uint8_t* frame, std::size_t pixels, Step step, const Masks*... masks) {
  std::size_t i = 0;
  for (; i + 16 <= pixels; i += 16) {
    _mm512_storeu_si512(frame + i * 4, step(_mm512_loadu_si512(frame + i * 4), _mm512_loadu_si512(masks + i * 4)...));
  }
  if (i < pixels) {
    const __mmask64 tail = (__mmask64{1} << ((pixels - i) * 4)) - 1;
    _mm512_mask_storeu_epi8(
        frame + i * 4, tail,
        step(_mm512_maskz_loadu_epi8(tail, frame + i * 4), _mm512_maskz_loadu_epi8(tail, masks + i * 4)...));
  }
}

// The four registers of 64 pixels at p, and back.
inline void Load64Pixels(const uint8_t* p, __m512i r[4]) {
  for (int k = 0; k < 4; ++k) r[k] = _mm512_loadu_si512(p + 64 * k);
}
inline void Store64Pixels(uint8_t* p, const __m512i r[4]) {
  for (int k = 0; k < 4; ++k) _mm512_storeu_si512(p + 64 * k, r[k]);
}

// Runs block(frame, masks...) at every 64 pixels of the frame (the masks at the
// same offsets), then step as ForEachRegister on the pixels after the last
// whole 64.
template <class Block, class Step, class... Masks>
inline void ForEachBlock(uint8_t* frame, std::size_t pixels, Block block, Step step, const Masks*... masks) {
  std::size_t i = 0;
  for (; i + 64 <= pixels; i += 64) block(frame + i * 4, (masks + i * 4)...);
  ForEachRegister(frame + i * 4, pixels - i, step, (masks + i * 4)...);
}

}  // namespace
}  // namespace lumoconv2

#endif
