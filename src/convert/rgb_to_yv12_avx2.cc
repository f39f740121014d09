// Packed RGB to YV12, AVX2: 32 pixels of two rows (16 blocks) per step.
// 3- and 2-byte sources go through the shared body of rgb_to_yv12_simd.h in two
// halves of 16 pixels: each becomes, per pixel, a 16-bit lane pair P = (B, R)
// and a lane pair Q = (G, 0); vector k of a half step holds pixels 8k .. 8k+7.
// 4-byte sources go through byte multiply-adds (Row32). In both, the in-lane
// packs are put back in pixel order by one dword permutation per output.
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

// 4-byte sources (Row32 below) do not go through the shared body.
template <RgbFormat F>
struct Avx2::Source : rgb_simd::SourceKind<Avx2, F, void, Input24> {};

// 4-byte sources by byte multiply-adds, 16 blocks (32 pixels of two rows) per
// step. Luma: each pixel's bytes as (R, G, B, G) against (66, 60, 25, 69) give
// 66 R + 60 G and 25 B + 69 G, both below 32768, whose sum is the luma sum
// (below 65536). Chroma: each block's bytes as (R0, R1, G0, G1, B0, B1, 0, 0)
// against ones give the row's pair sums; the two rows' added are the block
// sums SR, SG, SB, which one multiply-add per coefficient set and one
// horizontal add turn into the exact U and V sums.
constexpr int kGreenSplit = 60;
static_assert(kLumaR <= 127 && kGreenSplit <= 127 && kLumaB <= 127 && kLumaG - kGreenSplit <= 127,
              "signed byte weights");
static_assert((kLumaR + kGreenSplit) * 255 <= 32767 && (kLumaB + kLumaG - kGreenSplit) * 255 <= 32767,
              "no saturation in the byte multiply-add");

inline __m256i Bytes4(int b0, int b1, int b2, int b3) {
  return _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(b0 & 0xff) | (b1 & 0xff) << 8 |
                                                (b2 & 0xff) << 16 | static_cast<uint32_t>(b3 & 0xff) << 24));
}
inline __m256i Words4(int w0, int w1, int w2, int w3) {
  return _mm256_set1_epi64x(static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint16_t>(w0)) |
                                                 static_cast<uint64_t>(static_cast<uint16_t>(w1)) << 16 |
                                                 static_cast<uint64_t>(static_cast<uint16_t>(w2)) << 32 |
                                                 static_cast<uint64_t>(static_cast<uint16_t>(w3)) << 48));
}

template <RgbFormat F>
int64_t Row32(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v,
              int64_t blocks) {
  using L = RgbLayout<F>;
  constexpr char z = -128, b = L::kOffB, g = L::kOffG, r = L::kOffR;
  const __m256i lumaOrder = _mm256_setr_epi8(r, g, b, g, r + 4, g + 4, b + 4, g + 4, r + 8, g + 8, b + 8, g + 8,  //
                                             r + 12, g + 12, b + 12, g + 12, r, g, b, g, r + 4, g + 4, b + 4,  //
                                             g + 4, r + 8, g + 8, b + 8, g + 8, r + 12, g + 12, b + 12, g + 12);
  const __m256i blockOrder = _mm256_setr_epi8(r, r + 4, g, g + 4, b, b + 4, z, z, r + 8, r + 12, g + 8, g + 12,  //
                                              b + 8, b + 12, z, z, r, r + 4, g, g + 4, b, b + 4, z, z, r + 8,  //
                                              r + 12, g + 8, g + 12, b + 8, b + 12, z, z);
  const __m256i lumaWeights = Bytes4(kLumaR, kGreenSplit, kLumaB, kLumaG - kGreenSplit);
  const __m256i ones = _mm256_set1_epi8(1);
  const __m256i cu = Words4(kUR, kUG, kUB, 0), cv = Words4(kVR, kVG, kVB, 0);
  // U and V of blocks 0..15 from [0 1 4 5 8 9 12 13 | 2 3 6 7 10 11 14 15] in each lane.
  const __m256i chromaOrder = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15,  //
                                               0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
  const int64_t steps = blocks / 16;
  for (int64_t i = 0; i < steps; ++i) {
    __m256i sums[4];  // load k: lane 0 blocks 4k, 4k + 1, lane 1 blocks 4k + 2, 4k + 3; words SR, SG, SB, 0
    const auto row = [&](const uint8_t* s, uint8_t* y, bool first) {
      __m256i luma[4];
      for (int k = 0; k < 4; ++k) {
        const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32 * k));
        luma[k] = _mm256_maddubs_epi16(_mm256_shuffle_epi8(px, lumaOrder), lumaWeights);
        const __m256i pairs = _mm256_maddubs_epi16(_mm256_shuffle_epi8(px, blockOrder), ones);
        sums[k] = first ? pairs : _mm256_add_epi16(sums[k], pairs);
      }
      // Lane 0: pixels 0-3, 8-11 | 16-19, 24-27; lane 1 the 4 after each.
      const __m256i lo = _mm256_srli_epi16(_mm256_hadd_epi16(luma[0], luma[1]), 8);
      const __m256i hi = _mm256_srli_epi16(_mm256_hadd_epi16(luma[2], luma[3]), 8);
      const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(lo, hi),
                                                        _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(y), _mm256_add_epi8(bytes, _mm256_set1_epi8(16)));
    };
    row(s0 + 128 * i, y0 + 32 * i, true);
    row(s1 + 128 * i, y1 + 32 * i, false);
    // Lane 0: blocks 0, 1, 4, 5 (8, 9, 12, 13 for the second), lane 1: 2, 3, 6, 7 (10, 11, 14, 15).
    const auto exact = [&](__m256i c, int k) {
      return _mm256_srai_epi32(_mm256_hadd_epi32(_mm256_madd_epi16(sums[k], c), _mm256_madd_epi16(sums[k + 1], c)),
                               10);  // arithmetic: rounds toward -infinity
    };
    const __m256i us = _mm256_packs_epi32(exact(cu, 0), exact(cu, 2));
    const __m256i vs = _mm256_packs_epi32(exact(cv, 0), exact(cv, 2));
    // Signed U - 128, V - 128; after the qword permute lane 0 holds U, lane 1 V.
    __m256i uv = _mm256_permute4x64_epi64(_mm256_packs_epi16(us, vs), _MM_SHUFFLE(3, 1, 2, 0));
    uv = _mm256_xor_si256(_mm256_shuffle_epi8(uv, chromaOrder), _mm256_set1_epi8(static_cast<char>(0x80)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u + 16 * i), _mm256_castsi256_si128(uv));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + 16 * i), _mm256_extracti128_si256(uv, 1));
  }
  return steps * 16;
}

}  // namespace

RgbToYv12RowFn RgbToYv12RowFor_avx2(RgbFormat format) {
  switch (format) {
    case RgbFormat::kRgb32: return Row32<RgbFormat::kRgb32>;
    case RgbFormat::kAbgr: return Row32<RgbFormat::kAbgr>;
    case RgbFormat::kArgb: return Row32<RgbFormat::kArgb>;
    case RgbFormat::kRgba: return Row32<RgbFormat::kRgba>;
    case RgbFormat::kRgb24: return rgb_simd::Row<Avx2, RgbFormat::kRgb24>;
    case RgbFormat::kRgb555: return rgb_simd::Row<Avx2, RgbFormat::kRgb555>;
    case RgbFormat::kRgb565: return rgb_simd::Row<Avx2, RgbFormat::kRgb565>;
  }
  return nullptr;
}

}  // namespace lumoconv2

#endif
