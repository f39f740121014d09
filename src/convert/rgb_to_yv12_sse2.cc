// Packed RGB to YV12, SSE2: 16 pixels of two rows (8 blocks) per step, in two
// halves of 8 pixels.
//
// Every source format is first brought to 4-byte pixels whose bytes 0 and 2
// form the 16-bit lanes P and bytes 1 and 3 the lanes Q; one multiply-add per
// lane pair against the format's coefficients then gives exact 32-bit sums of
// the scalar formula (A or spare bytes meet a zero coefficient).
#include "common/cpu.h"
#include "convert/rgb_to_yv12.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

namespace lumoconv2 {

namespace {

// Coefficients of one of Y, U, V for the lanes (P0, P1) and (Q0, Q1), given the
// byte offsets of B, G and R within the 4-byte pixel form.
struct LanePair {
  __m128i p, q;
};

inline LanePair Coefficients(int offB, int offG, int offR, int cb, int cg, int cr) {
  int16_t c[4] = {0, 0, 0, 0};  // indexed by byte offset
  c[offB] = static_cast<int16_t>(cb);
  c[offG] = static_cast<int16_t>(cg);
  c[offR] = static_cast<int16_t>(cr);
  auto pair = [](int16_t lo, int16_t hi) {
    return _mm_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(lo) | (static_cast<uint32_t>(static_cast<uint16_t>(hi)) << 16)));
  };
  return {pair(c[0], c[2]), pair(c[1], c[3])};
}

struct Pixels8 {
  __m128i p[2], q[2];  // vector k: pixels 4k .. 4k+3
};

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
struct Source;

template <int OffB, int OffG, int OffR>
struct Source32 {
  static constexpr int kOffB = OffB, kOffG = OffG, kOffR = OffR, kBytes = 4;
  static void Load(const uint8_t* s, Pixels8* px) {
    for (int k = 0; k < 2; ++k)
      SplitBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * k)), &px->p[k], &px->q[k]);
  }
};
template <> struct Source<RgbFormat::kRgb32> : Source32<0, 1, 2> {};
template <> struct Source<RgbFormat::kAbgr> : Source32<1, 2, 3> {};
template <> struct Source<RgbFormat::kArgb> : Source32<3, 2, 1> {};
template <> struct Source<RgbFormat::kRgba> : Source32<2, 1, 0> {};

template <> struct Source<RgbFormat::kRgb24> {
  static constexpr int kOffB = 0, kOffG = 1, kOffR = 2, kBytes = 3;
  static void Load(const uint8_t* s, Pixels8* px) {
    // The second load ends at byte 24 of the 8 pixels, so nothing past the row is read.
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i v1 = _mm_srli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8)), 4);
    SplitBytes(Spread24(v0), &px->p[0], &px->q[0]);
    SplitBytes(Spread24(v1), &px->p[1], &px->q[1]);
  }
};

// 15/16-bit words: P = (B, R), Q = (G, 0), fields widened by the shift alone.
template <int GreenBits>
struct SourceWords {
  static constexpr int kOffB = 0, kOffG = 1, kOffR = 2, kBytes = 2;
  static void Load(const uint8_t* s, Pixels8* px) {
    const __m128i m5 = _mm_set1_epi16(0xF8);
    {
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
      const __m128i b = _mm_and_si128(_mm_slli_epi16(w, 3), m5);
      const __m128i g = GreenBits == 5 ? _mm_and_si128(_mm_srli_epi16(w, 2), m5)
                                       : _mm_and_si128(_mm_srli_epi16(w, 3), _mm_set1_epi16(0xFC));
      const __m128i r = GreenBits == 5 ? _mm_and_si128(_mm_srli_epi16(w, 7), m5)
                                       : _mm_and_si128(_mm_srli_epi16(w, 8), m5);
      px->p[0] = _mm_unpacklo_epi16(b, r);
      px->p[1] = _mm_unpackhi_epi16(b, r);
      px->q[0] = _mm_unpacklo_epi16(g, _mm_setzero_si128());
      px->q[1] = _mm_unpackhi_epi16(g, _mm_setzero_si128());
    }
  }
};
template <> struct Source<RgbFormat::kRgb555> : SourceWords<5> {};
template <> struct Source<RgbFormat::kRgb565> : SourceWords<6> {};

inline __m128i Dot(__m128i p, __m128i q, const LanePair& c) {
  return _mm_add_epi32(_mm_madd_epi16(p, c.p), _mm_madd_epi16(q, c.q));
}

// Luma sums >> 8 of 8 pixels as 16-bit lanes.
inline __m128i Luma8(const Pixels8& px, const LanePair& cy) {
  return _mm_packs_epi32(_mm_srli_epi32(Dot(px.p[0], px.q[0], cy), 8), _mm_srli_epi32(Dot(px.p[1], px.q[1], cy), 8));
}

inline void StoreLuma(__m128i lo, __m128i hi, uint8_t* y) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(y), _mm_add_epi8(_mm_packus_epi16(lo, hi), _mm_set1_epi8(16)));
}

// Block sums of pixels (8i, 8i+1), ..., (8i+6, 8i+7) from the two rows' lanes.
inline __m128i BlockSums(__m128i a0, __m128i a1, __m128i b0, __m128i b1) {
  const __m128 x = _mm_castsi128_ps(_mm_add_epi16(a0, b0)), z = _mm_castsi128_ps(_mm_add_epi16(a1, b1));
  return _mm_add_epi16(_mm_castps_si128(_mm_shuffle_ps(x, z, _MM_SHUFFLE(2, 0, 2, 0))),
                       _mm_castps_si128(_mm_shuffle_ps(x, z, _MM_SHUFFLE(3, 1, 3, 1))));
}

template <RgbFormat F>
int64_t Row_sse2(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v,
                 int64_t blocks) {
  using S = Source<F>;
  const LanePair cy = Coefficients(S::kOffB, S::kOffG, S::kOffR, kLumaB, kLumaG, kLumaR);
  const LanePair cu = Coefficients(S::kOffB, S::kOffG, S::kOffR, kUB, kUG, kUR);
  const LanePair cv = Coefficients(S::kOffB, S::kOffG, S::kOffR, kVB, kVG, kVR);
  const int64_t steps = blocks / 8;
  for (int64_t i = 0; i < steps; ++i) {
    __m128i ya[2], yb[2], us[2], vs[2];
    for (int h = 0; h < 2; ++h) {
      Pixels8 a, b;
      S::Load(s0 + (16 * i + 8 * h) * S::kBytes, &a);
      S::Load(s1 + (16 * i + 8 * h) * S::kBytes, &b);
      ya[h] = Luma8(a, cy);
      yb[h] = Luma8(b, cy);
      const __m128i sp = BlockSums(a.p[0], a.p[1], b.p[0], b.p[1]);
      const __m128i sq = BlockSums(a.q[0], a.q[1], b.q[0], b.q[1]);
      us[h] = _mm_srai_epi32(Dot(sp, sq, cu), 10);  // arithmetic: rounds toward -infinity
      vs[h] = _mm_srai_epi32(Dot(sp, sq, cv), 10);
    }
    StoreLuma(ya[0], ya[1], y0 + 16 * i);
    StoreLuma(yb[0], yb[1], y1 + 16 * i);
    // U - 128 and V - 128 lie in -112..111: signed bytes, then + 128 by flipping bit 7.
    const __m128i uv = _mm_xor_si128(_mm_packs_epi16(_mm_packs_epi32(us[0], us[1]), _mm_packs_epi32(vs[0], vs[1])),
                                     _mm_set1_epi8(static_cast<char>(0x80)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(u + 8 * i), uv);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(v + 8 * i), _mm_srli_si128(uv, 8));
  }
  return steps * 8;
}

}  // namespace

RgbToYv12RowFn RgbToYv12Row_sse2(RgbFormat format) {
  switch (format) {
    case RgbFormat::kRgb24: return Row_sse2<RgbFormat::kRgb24>;
    case RgbFormat::kRgb32: return Row_sse2<RgbFormat::kRgb32>;
    case RgbFormat::kAbgr: return Row_sse2<RgbFormat::kAbgr>;
    case RgbFormat::kArgb: return Row_sse2<RgbFormat::kArgb>;
    case RgbFormat::kRgba: return Row_sse2<RgbFormat::kRgba>;
    case RgbFormat::kRgb555: return Row_sse2<RgbFormat::kRgb555>;
    case RgbFormat::kRgb565: return Row_sse2<RgbFormat::kRgb565>;
  }
  return nullptr;
}

}  // namespace lumoconv2

#else

namespace lumoconv2 {
RgbToYv12RowFn RgbToYv12Row_sse2(RgbFormat) { return nullptr; }
}  // namespace lumoconv2

#endif
