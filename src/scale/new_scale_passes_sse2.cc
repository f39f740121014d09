// SSE2 scale kernels: the shared kernels of new_scale_passes_simd.h over
// 128-bit vectors, blending in 16 bits ((p * a + q * b) >> 6; a + b <= 64, so
// 16 bits suffice).
#include "common/cpu.h"
#include "scale/new_scale_passes.h"
#include "scale/new_scale_passes_simd.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include <cstring>

namespace lumoconv2 {

namespace {

// The ISA description for the shared kernels: one 128-bit lane.
struct Sse2 {
  using Vec = __m128i;
  struct Weight {
    __m128i a, b;
  };
  static constexpr int kLanes = 1;
  static Weight MakeWeight(uint16_t a, uint16_t b) {
    return {_mm_set1_epi16(static_cast<short>(a)), _mm_set1_epi16(static_cast<short>(b))};
  }
  static Vec Load(const uint8_t* ptr, std::size_t, int) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(ptr)); }
  static Vec Blend(Vec p, Vec q, const Weight& w) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), w.a),
                                     _mm_mullo_epi16(_mm_unpacklo_epi8(q, zero), w.b));
    const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), w.a),
                                     _mm_mullo_epi16(_mm_unpackhi_epi8(q, zero), w.b));
    return _mm_packus_epi16(_mm_srli_epi16(lo, 6), _mm_srli_epi16(hi, 6));
  }
  // Bytes from y where the mask is set, from x elsewhere.
  static Vec Select(Vec mask, Vec x, Vec y) { return _mm_or_si128(_mm_andnot_si128(mask, x), _mm_and_si128(mask, y)); }
  // Unit m of bytes 3m..3m+2 moves to bytes 4m..4m+2 (byte 4m+3 is left undefined):
  // qwords of bytes 0..7 and 6..13, the second dword of each taken one byte up.
  static Vec Spread(Vec v) {
    const __m128i x = _mm_unpacklo_epi64(v, _mm_srli_si128(v, 6));
    return Select(_mm_set_epi32(-1, 0, -1, 0), x, _mm_slli_epi64(x, 8));
  }
  static void Expand3(Vec r0, Vec r1, Vec r2, Vec* e) {
    e[0] = Spread(r0);
    e[1] = Spread(_mm_or_si128(_mm_srli_si128(r0, 12), _mm_slli_si128(r1, 4)));
    e[2] = Spread(_mm_or_si128(_mm_srli_si128(r1, 8), _mm_slli_si128(r2, 8)));
    e[3] = Spread(_mm_srli_si128(r2, 4));
  }
  // The inverse of Spread: 6 bytes per qword, then the high qword's 6 bytes down
  // to bytes 6..11 (bytes 12..15 are left undefined).
  static Vec Compress3(Vec v) {
    const __m128i c = Select(_mm_set_epi32(-1, static_cast<int>(0xff000000u), -1, static_cast<int>(0xff000000u)), v,
                             _mm_srli_epi64(v, 8));
    return Select(_mm_set_epi32(-1, -1, static_cast<int>(0xffff0000u), 0), c, _mm_srli_si128(c, 2));
  }
  static Vec Lo8(Vec a, Vec b) { return _mm_unpacklo_epi8(a, b); }
  static Vec Hi8(Vec a, Vec b) { return _mm_unpackhi_epi8(a, b); }
  static Vec Lo16(Vec a, Vec b) { return _mm_unpacklo_epi16(a, b); }
  static Vec Hi16(Vec a, Vec b) { return _mm_unpackhi_epi16(a, b); }
  static Vec Lo32(Vec a, Vec b) { return _mm_unpacklo_epi32(a, b); }
  static Vec Hi32(Vec a, Vec b) { return _mm_unpackhi_epi32(a, b); }
  static Vec Lo64(Vec a, Vec b) { return _mm_unpacklo_epi64(a, b); }
  static Vec Hi64(Vec a, Vec b) { return _mm_unpackhi_epi64(a, b); }
  static void Store16(uint8_t* o, std::size_t, Vec v, int) { _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v); }
  static void Store12(uint8_t* o, std::size_t, Vec v, int) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), v);
    const int32_t hi = _mm_cvtsi128_si32(_mm_srli_si128(v, 8));
    std::memcpy(o + 8, &hi, 4);
  }
};

}  // namespace

void ScaleLines1_sse2(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                      unsigned lines, unsigned run, uint8_t* out, std::size_t outStride) {
  ScaleLines1<Sse2>(p, q, a, b, lines, run, out, outStride);
}

void ScaleLines3_sse2(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                      unsigned lines, unsigned run, uint8_t* out, std::size_t outStride) {
  ScaleLines3<Sse2>(p, q, a, b, lines, run, out, outStride);
}

void ScaleLines4_sse2(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                      unsigned lines, unsigned run, uint8_t* out, std::size_t outStride) {
  ScaleLines4<Sse2>(p, q, a, b, lines, run, out, outStride);  // runs are multiples of 4: whole steps
}

}  // namespace lumoconv2

#endif
