// Packed RGB to YV12, SSE2: 16 pixels of two rows (8 blocks) per step, in two
// halves of 8 pixels (driver in rgb_to_yv12_simd.h).
//
// Every source format is first brought to 4-byte pixels whose bytes 0 and 2
// form the 16-bit lanes P and bytes 1 and 3 the lanes Q, so a colour's slot is
// its byte offset in that form (A or spare bytes meet a zero coefficient).
#include "common/cpu.h"
#include "convert/rgb_to_yv12.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include "convert/lanes_sse2.h"
#include "convert/rgb_to_yv12_simd.h"

namespace lumoconv2 {

namespace {

struct Sse2 : Sse2Lanes {
  static constexpr int64_t kBlocks = 8;
  template <RgbFormat F> struct Source;  // defined below

  static Reg LoadWords(const uint8_t* s) { return Load(s); }

  static Reg Luma(Reg d0, Reg d1) { return _mm_packs_epi32(_mm_srli_epi32(d0, 8), _mm_srli_epi32(d1, 8)); }

  static void StoreLuma(Reg lo, Reg hi, uint8_t* y) {
    _mm_storeu_si128(reinterpret_cast<Reg*>(y), _mm_add_epi8(_mm_packus_epi16(lo, hi), _mm_set1_epi8(16)));
  }

  // Block sums of pixels (8i, 8i+1), ..., (8i+6, 8i+7) from the two rows' lanes.
  static Reg BlockSums(Reg a0, Reg a1, Reg b0, Reg b1) {
    const __m128 x = _mm_castsi128_ps(_mm_add_epi16(a0, b0)), z = _mm_castsi128_ps(_mm_add_epi16(a1, b1));
    return _mm_add_epi16(_mm_castps_si128(_mm_shuffle_ps(x, z, _MM_SHUFFLE(2, 0, 2, 0))),
                         _mm_castps_si128(_mm_shuffle_ps(x, z, _MM_SHUFFLE(3, 1, 3, 1))));
  }

  // U - 128 and V - 128 lie in -112..111: signed bytes, then + 128 by flipping bit 7.
  static void StoreChroma(const Reg* us, const Reg* vs, uint8_t* u, uint8_t* v) {
    const Reg uv = _mm_xor_si128(_mm_packs_epi16(_mm_packs_epi32(us[0], us[1]), _mm_packs_epi32(vs[0], vs[1])),
                                 _mm_set1_epi8(static_cast<char>(0x80)));
    _mm_storel_epi64(reinterpret_cast<Reg*>(u), uv);
    _mm_storel_epi64(reinterpret_cast<Reg*>(v), _mm_srli_si128(uv, 8));
  }
};

using Pixels8 = rgb_simd::Pixels<Sse2>;  // vector k: pixels 4k .. 4k+3

inline void SplitBytes(__m128i v, __m128i* p, __m128i* q) {
  *p = _mm_and_si128(v, _mm_set1_epi16(0x00FF));
  *q = _mm_srli_epi16(v, 8);
}

// Four 3-byte pixels (bytes 0..11 of v) spread to 4-byte pixels; byte 3 of each
// is the next pixel's first byte (its coefficient is zero).
inline __m128i Spread24(__m128i v) {
  const __m128i u = _mm_unpacklo_epi64(v, _mm_srli_si128(v, 6));
  const __m128i lo = _mm_set_epi32(0, -1, 0, -1);
  return _mm_or_si128(_mm_and_si128(u, lo), _mm_andnot_si128(lo, _mm_slli_epi64(u, 8)));
}

template <RgbFormat F>
struct Input32 {
  static constexpr int OffB = RgbLayout<F>::kOffB, OffG = RgbLayout<F>::kOffG, OffR = RgbLayout<F>::kOffR;
  static constexpr int kSlotB = OffB, kSlotG = OffG, kSlotR = OffR, kBytes = 4;
  static void Load(const uint8_t* s, Pixels8* px) {
    for (int k = 0; k < 2; ++k)
      SplitBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * k)), &px->p[k], &px->q[k]);
  }
};

struct Input24 {
  static constexpr int kSlotB = 0, kSlotG = 1, kSlotR = 2, kBytes = 3;
  static void Load(const uint8_t* s, Pixels8* px) {
    // The second load ends at byte 24 of the 8 pixels, so nothing past the row is read.
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i v1 = _mm_srli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8)), 4);
    SplitBytes(Spread24(v0), &px->p[0], &px->q[0]);
    SplitBytes(Spread24(v1), &px->p[1], &px->q[1]);
  }
};

template <RgbFormat F>
struct Sse2::Source : rgb_simd::SourceKind<Sse2, F, Input32<F>, Input24> {};

}  // namespace

RgbToYv12RowFn RgbToYv12RowFor_sse2(RgbFormat format) { return rgb_simd::RowFor<Sse2>(format); }

}  // namespace lumoconv2

#endif
