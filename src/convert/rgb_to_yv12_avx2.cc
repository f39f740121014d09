// Packed RGB to YV12, AVX2: 32 pixels of two rows (16 blocks) per step.
// Each source becomes, per pixel, a 16-bit lane pair BR = (B, R) or (R, B) and
// a lane pair (G, 0); luma is one multiply-add on each, and the two rows' block
// sums of both feed one multiply-add each for U and for V. Vector k
// of a row holds pixels 8k .. 8k+7; the in-lane packs are put back in pixel
// order by one dword permutation per output.
#include "common/cpu.h"
#include "convert/rgb_to_yv12.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

namespace lumoconv2 {

namespace {

inline __m256i Pair(int lo, int hi) {
  return _mm256_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(hi) << 16) | static_cast<uint16_t>(lo)));
}

// Multiply-add coefficients for the BR lane pair (in the source's lane order)
// and for G.
struct Coefficients {
  explicit Coefficients(bool redFirst)
      : yBR(redFirst ? Pair(kLumaR, kLumaB) : Pair(kLumaB, kLumaR)),
        uBR(redFirst ? Pair(kUR, kUB) : Pair(kUB, kUR)),
        vBR(redFirst ? Pair(kVR, kVB) : Pair(kVB, kVR)),
        uG(Pair(kUG, 0)),
        yG(Pair(kLumaG, 0)),
        vG(Pair(kVG, 0)) {}
  __m256i yBR, uBR, vBR, uG, yG, vG;
};

// 16 pixels of one row: vector k holds pixels 8k .. 8k+7.
struct Pixels16 {
  __m256i br[2], g[2];
};

inline __m256i Load2x128(const uint8_t* lo, const uint8_t* hi) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)), 1);
}

template <RgbFormat F>
struct Source;

// B and R share the parity of their byte offsets: the even bytes (mask) or the
// odd bytes (shift) of each 16-bit lane; G is moved to the dword's low byte.
template <int OffB, int OffG, int OffR>
struct Source32 {
  static_assert((OffB & 1) == (OffR & 1), "B and R in one lane pair");
  static constexpr bool kRedFirst = OffR < OffB;
  static constexpr int kBytes = 4;
  static void Load(const uint8_t* s, Pixels16* px) {
    constexpr char z = -128, g = OffG;
    const __m256i toG = _mm256_setr_epi8(g, z, z, z, g + 4, z, z, z, g + 8, z, z, z, g + 12, z, z, z,  //
                                         g, z, z, z, g + 4, z, z, z, g + 8, z, z, z, g + 12, z, z, z);
    for (int k = 0; k < 2; ++k) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32 * k));
      px->br[k] = (OffB & 1) ? _mm256_srli_epi16(v, 8) : _mm256_and_si256(v, _mm256_set1_epi16(0x00FF));
      px->g[k] = _mm256_shuffle_epi8(v, toG);
    }
  }
};
template <> struct Source<RgbFormat::kRgb32> : Source32<0, 1, 2> {};
template <> struct Source<RgbFormat::kAbgr> : Source32<1, 2, 3> {};
template <> struct Source<RgbFormat::kArgb> : Source32<3, 2, 1> {};
template <> struct Source<RgbFormat::kRgba> : Source32<2, 1, 0> {};

template <> struct Source<RgbFormat::kRgb24> {
  static constexpr bool kRedFirst = false;
  static constexpr int kBytes = 3;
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
      px->br[k] = _mm256_shuffle_epi8(v, toBR);
      px->g[k] = _mm256_shuffle_epi8(v, toG);
    }
  }
};

template <int GreenBits>
struct SourceWords {
  static constexpr bool kRedFirst = false;
  static constexpr int kBytes = 2;
  static void Load(const uint8_t* s, Pixels16* px) {
    const __m256i m5 = _mm256_set1_epi16(0xF8);
    {
      // Quarters 0, 2, 1, 3: the in-lane unpacks then give pixels in order.
      const __m256i w = _mm256_permute4x64_epi64(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)), _MM_SHUFFLE(3, 1, 2, 0));
      const __m256i b = _mm256_and_si256(_mm256_slli_epi16(w, 3), m5);
      const __m256i g = GreenBits == 5 ? _mm256_and_si256(_mm256_srli_epi16(w, 2), m5)
                                       : _mm256_and_si256(_mm256_srli_epi16(w, 3), _mm256_set1_epi16(0xFC));
      const __m256i r = GreenBits == 5 ? _mm256_and_si256(_mm256_srli_epi16(w, 7), m5)
                                       : _mm256_and_si256(_mm256_srli_epi16(w, 8), m5);
      px->br[0] = _mm256_unpacklo_epi16(b, r);
      px->br[1] = _mm256_unpackhi_epi16(b, r);
      px->g[0] = _mm256_unpacklo_epi16(g, _mm256_setzero_si256());
      px->g[1] = _mm256_unpackhi_epi16(g, _mm256_setzero_si256());
    }
  }
};
template <> struct Source<RgbFormat::kRgb555> : SourceWords<5> {};
template <> struct Source<RgbFormat::kRgb565> : SourceWords<6> {};

// 25 B + 66 R + 129 G (below 65536).
inline __m256i LumaSum(__m256i br, __m256i g, const Coefficients& c) {
  return _mm256_add_epi32(_mm256_madd_epi16(br, c.yBR), _mm256_madd_epi16(g, c.yG));
}

inline __m256i PixelOrder(__m256i v) { return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)); }

// Luma sums >> 8 of 16 pixels as 16-bit lanes (in-lane pack order); the sums
// are below 65536, so the unsigned pack keeps them whole.
inline __m256i Luma16(const Pixels16& px, const Coefficients& c) {
  return _mm256_srli_epi16(_mm256_packus_epi32(LumaSum(px.br[0], px.g[0], c), LumaSum(px.br[1], px.g[1], c)), 8);
}

inline void StoreLuma(__m256i lo, __m256i hi, uint8_t* y) {
  const __m256i bytes = _mm256_packus_epi16(lo, hi);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(y), _mm256_add_epi8(PixelOrder(bytes), _mm256_set1_epi8(16)));
}

// Lane 0: blocks 0, 1, 4, 5; lane 1: blocks 2, 3, 6, 7 of the 16 pixels.
inline __m256i BlockSums(__m256i a0, __m256i a1, __m256i b0, __m256i b1) {
  const __m256 x = _mm256_castsi256_ps(_mm256_add_epi16(a0, b0)), z = _mm256_castsi256_ps(_mm256_add_epi16(a1, b1));
  return _mm256_add_epi16(_mm256_castps_si256(_mm256_shuffle_ps(x, z, _MM_SHUFFLE(2, 0, 2, 0))),
                          _mm256_castps_si256(_mm256_shuffle_ps(x, z, _MM_SHUFFLE(3, 1, 3, 1))));
}

template <RgbFormat F>
int64_t Row_avx2(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v,
                 int64_t blocks) {
  using S = Source<F>;
  const Coefficients c(S::kRedFirst);
  const __m256i blockOrder = _mm256_setr_epi8(0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15,  //
                                              0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15);
  const int64_t steps = blocks / 16;
  for (int64_t i = 0; i < steps; ++i) {
    __m256i ya[2], yb[2], us[2], vs[2];
    for (int h = 0; h < 2; ++h) {
      Pixels16 a, b;
      S::Load(s0 + (32 * i + 16 * h) * S::kBytes, &a);
      S::Load(s1 + (32 * i + 16 * h) * S::kBytes, &b);
      ya[h] = Luma16(a, c);
      yb[h] = Luma16(b, c);
      const __m256i sbr = BlockSums(a.br[0], a.br[1], b.br[0], b.br[1]);
      const __m256i sg = BlockSums(a.g[0], a.g[1], b.g[0], b.g[1]);
      const __m256i u32 = _mm256_add_epi32(_mm256_madd_epi16(sbr, c.uBR), _mm256_madd_epi16(sg, c.uG));
      const __m256i v32 = _mm256_add_epi32(_mm256_madd_epi16(sbr, c.vBR), _mm256_madd_epi16(sg, c.vG));
      us[h] = _mm256_srai_epi32(u32, 10);  // arithmetic: rounds toward -infinity
      vs[h] = _mm256_srai_epi32(v32, 10);
    }
    StoreLuma(ya[0], ya[1], y0 + 32 * i);
    StoreLuma(yb[0], yb[1], y1 + 32 * i);
    // Signed bytes U - 128 and V - 128; lane 0 ends as U, lane 1 as V.
    __m256i uv = _mm256_packs_epi16(_mm256_packs_epi32(us[0], us[1]), _mm256_packs_epi32(vs[0], vs[1]));
    uv = _mm256_xor_si256(_mm256_shuffle_epi8(PixelOrder(uv), blockOrder), _mm256_set1_epi8(static_cast<char>(0x80)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u + 16 * i), _mm256_castsi256_si128(uv));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + 16 * i), _mm256_extracti128_si256(uv, 1));
  }
  return steps * 16;
}

}  // namespace

RgbToYv12RowFn RgbToYv12Row_avx2(RgbFormat format) {
  switch (format) {
    case RgbFormat::kRgb24: return Row_avx2<RgbFormat::kRgb24>;
    case RgbFormat::kRgb32: return Row_avx2<RgbFormat::kRgb32>;
    case RgbFormat::kAbgr: return Row_avx2<RgbFormat::kAbgr>;
    case RgbFormat::kArgb: return Row_avx2<RgbFormat::kArgb>;
    case RgbFormat::kRgba: return Row_avx2<RgbFormat::kRgba>;
    case RgbFormat::kRgb555: return Row_avx2<RgbFormat::kRgb555>;
    case RgbFormat::kRgb565: return Row_avx2<RgbFormat::kRgb565>;
  }
  return nullptr;
}

}  // namespace lumoconv2

#else

namespace lumoconv2 {
RgbToYv12RowFn RgbToYv12Row_avx2(RgbFormat) { return nullptr; }
}  // namespace lumoconv2

#endif
