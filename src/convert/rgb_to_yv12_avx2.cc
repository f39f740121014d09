// Packed RGB to YV12, AVX2: 32 pixels of two rows (16 blocks) per step, in two
// halves of 16 pixels (driver in rgb_to_yv12_simd.h).
// Each source becomes, per pixel, a 16-bit lane pair P = (B, R) or (R, B) and
// a lane pair Q = (G, 0). Vector k of a half step holds pixels 8k .. 8k+7; the
// in-lane packs are put back in pixel order by one dword permutation per output.
#include "common/cpu.h"
#include "convert/rgb_to_yv12.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include "convert/lanes_avx2.h"
#include "convert/rgb_to_yv12_simd.h"

namespace lumoconv2 {

namespace {

inline __m256i PixelOrder(__m256i v) { return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)); }

struct Avx2 : Avx2Lanes {
  static constexpr int64_t kBlocks = 16;
  template <RgbFormat F> struct Source;  // defined below

  // Quarters 0, 2, 1, 3: the in-lane unpacks then give pixels in order.
  static Reg LoadWords(const uint8_t* s) { return _mm256_permute4x64_epi64(Load(s), _MM_SHUFFLE(3, 1, 2, 0)); }

  // In-lane pack order; the sums (25 B + 66 R + 129 G) are below 65536, so the
  // unsigned pack keeps them whole.
  static Reg Luma(Reg d0, Reg d1) { return _mm256_srli_epi16(_mm256_packus_epi32(d0, d1), 8); }

  static void StoreLuma(Reg lo, Reg hi, uint8_t* y) {
    const Reg bytes = _mm256_packus_epi16(lo, hi);
    _mm256_storeu_si256(reinterpret_cast<Reg*>(y), _mm256_add_epi8(PixelOrder(bytes), _mm256_set1_epi8(16)));
  }

  // Lane 0: blocks 0, 1, 4, 5; lane 1: blocks 2, 3, 6, 7 of the 16 pixels.
  static Reg BlockSums(Reg a0, Reg a1, Reg b0, Reg b1) {
    const __m256 x = _mm256_castsi256_ps(_mm256_add_epi16(a0, b0)), z = _mm256_castsi256_ps(_mm256_add_epi16(a1, b1));
    return _mm256_add_epi16(_mm256_castps_si256(_mm256_shuffle_ps(x, z, _MM_SHUFFLE(2, 0, 2, 0))),
                            _mm256_castps_si256(_mm256_shuffle_ps(x, z, _MM_SHUFFLE(3, 1, 3, 1))));
  }

  // Signed bytes U - 128 and V - 128; lane 0 ends as U, lane 1 as V.
  static void StoreChroma(const Reg* us, const Reg* vs, uint8_t* u, uint8_t* v) {
    const Reg blockOrder = _mm256_setr_epi8(0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15,  //
                                            0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15);
    Reg uv = _mm256_packs_epi16(_mm256_packs_epi32(us[0], us[1]), _mm256_packs_epi32(vs[0], vs[1]));
    uv = _mm256_xor_si256(_mm256_shuffle_epi8(PixelOrder(uv), blockOrder), _mm256_set1_epi8(static_cast<char>(0x80)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u), _mm256_castsi256_si128(uv));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v), _mm256_extracti128_si256(uv, 1));
  }
};

using Pixels16 = rgb_simd::Pixels<Avx2>;

inline __m256i Load2x128(const uint8_t* lo, const uint8_t* hi) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)), 1);
}

// B and R share the parity of their byte offsets: the even bytes (mask) or the
// odd bytes (shift) of each 16-bit lane; G is moved to the dword's low byte.
template <RgbFormat F>
struct Input32 {
  static constexpr int OffB = RgbLayout<F>::kOffB, OffG = RgbLayout<F>::kOffG, OffR = RgbLayout<F>::kOffR;
  static_assert((OffB & 1) == (OffR & 1), "B and R in one lane pair");
  static constexpr int kSlotB = OffB & 2, kSlotG = 1, kSlotR = OffR & 2, kBytes = 4;
  static void Load(const uint8_t* s, Pixels16* px) {
    constexpr char z = -128, g = OffG;
    const __m256i toG = _mm256_setr_epi8(g, z, z, z, g + 4, z, z, z, g + 8, z, z, z, g + 12, z, z, z,  //
                                         g, z, z, z, g + 4, z, z, z, g + 8, z, z, z, g + 12, z, z, z);
    for (int k = 0; k < 2; ++k) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32 * k));
      px->p[k] = (OffB & 1) ? _mm256_srli_epi16(v, 8) : _mm256_and_si256(v, _mm256_set1_epi16(0x00FF));
      px->q[k] = _mm256_shuffle_epi8(v, toG);
    }
  }
};

struct Input24 {
  static constexpr int kSlotB = 0, kSlotG = 1, kSlotR = 2, kBytes = 3;
  static void Load(const uint8_t* s, Pixels16* px) {
    // Lane 0 holds pixels 0-3 of the group at bytes 0..11, lane 1 pixels 4-7 at
    // bytes 4..15 of a load 8 bytes on, so no load passes the 48 bytes.
    constexpr char z = -128;
    const __m256i toBR = _mm256_setr_epi8(0, z, 2, z, 3, z, 5, z, 6, z, 8, z, 9, z, 11, z,  //
                                          4, z, 6, z, 7, z, 9, z, 10, z, 12, z, 13, z, 15, z);
    const __m256i toG = _mm256_setr_epi8(1, z, z, z, 4, z, z, z, 7, z, z, z, 10, z, z, z,  //
                                         5, z, z, z, 8, z, z, z, 11, z, z, z, 14, z, z, z);
    for (int k = 0; k < 2; ++k) {
      const __m256i v = Load2x128(s + 24 * k, s + 24 * k + 8);
      px->p[k] = _mm256_shuffle_epi8(v, toBR);
      px->q[k] = _mm256_shuffle_epi8(v, toG);
    }
  }
};

template <RgbFormat F>
struct Avx2::Source : rgb_simd::SourceKind<Avx2, F, Input32<F>, Input24> {};

}  // namespace

RgbToYv12RowFn RgbToYv12RowFor_avx2(RgbFormat format) { return rgb_simd::RowFor<Avx2>(format); }

}  // namespace lumoconv2

#endif
