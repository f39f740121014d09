// AVX2 implementations of the curve-graded looks' SIMD variants: 8 pixels per
// group, arithmetic in 16-bit lanes (bodies in curve_looks_simd.h).
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86

#include <immintrin.h>

#include "engine/curve_looks.h"
#include "engine/curve_looks_simd.h"

namespace lumoconv2 {

namespace {

struct Avx2 {
  using Reg = __m256i;
  static constexpr std::size_t kPixels = 8;
  // Blue-green words by one gather of 32 bits at 2-byte steps (the upper half,
  // the next entry or red[0] after the last, is dropped), red by another.
  static constexpr bool kMapsWords = true;
  static constexpr std::size_t kMapPixels = kPixels;
  static void MapGroup(uint8_t* dst, const uint8_t* src, const ChannelWords& words, curve_simd::AlphaPass alpha,
                       const uint8_t* alphaMap) {
    const Reg px = _mm256_loadu_si256(reinterpret_cast<const Reg*>(src));
    const Reg low = _mm256_set1_epi32(0xffff), byte = _mm256_set1_epi32(255);
    const Reg bg = _mm256_i32gather_epi32(reinterpret_cast<const int*>(words.blueGreen), _mm256_and_si256(px, low), 2);
    const Reg red = _mm256_i32gather_epi32(reinterpret_cast<const int*>(words.red),
                                           _mm256_and_si256(_mm256_srli_epi32(px, 16), byte), 4);
    Reg out = _mm256_or_si256(_mm256_and_si256(bg, low), red);
    const Reg top = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    if (alpha == curve_simd::AlphaPass::kKeep) out = _mm256_or_si256(out, _mm256_and_si256(px, top));
    if (alpha == curve_simd::AlphaPass::kOpaque) out = _mm256_or_si256(out, top);
    if (alpha == curve_simd::AlphaPass::kMap)
      out = _mm256_or_si256(out, _mm256_slli_epi32(_mm256_i32gather_epi32(reinterpret_cast<const int*>(alphaMap),
                                                                            _mm256_srli_epi32(px, 24), 1),
                                                   24));
    _mm256_storeu_si256(reinterpret_cast<Reg*>(dst), out);
  }
  struct Pair {
    Reg lo, hi;
  };
  static Pair Load(const uint8_t* p) {
    const Reg v = _mm256_loadu_si256(reinterpret_cast<const Reg*>(p));
    const Reg z = _mm256_setzero_si256();
    return {_mm256_unpacklo_epi8(v, z), _mm256_unpackhi_epi8(v, z)};
  }
  static void Store(uint8_t* p, Reg lo, Reg hi) {
    _mm256_storeu_si256(reinterpret_cast<Reg*>(p), _mm256_packus_epi16(lo, hi));
  }
  static void PairBytes(const uint8_t* a, const uint8_t* b, uint16_t* out) {
    const Reg x = _mm256_loadu_si256(reinterpret_cast<const Reg*>(a));
    const Reg y = _mm256_loadu_si256(reinterpret_cast<const Reg*>(b));
    const Reg lo = _mm256_unpacklo_epi8(x, y), hi = _mm256_unpackhi_epi8(x, y);  // per 128-bit lane
    _mm256_storeu_si256(reinterpret_cast<Reg*>(out), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<Reg*>(out) + 1, _mm256_permute2x128_si256(lo, hi, 0x31));
  }
  static Reg Set1(int x) { return _mm256_set1_epi16(static_cast<short>(x)); }
  static Reg Add(Reg a, Reg b) { return _mm256_add_epi16(a, b); }
  static Reg Sub(Reg a, Reg b) { return _mm256_sub_epi16(a, b); }
  static Reg Xor(Reg a, Reg b) { return _mm256_xor_si256(a, b); }
  static Reg And(Reg a, Reg b) { return _mm256_and_si256(a, b); }
  static Reg Or(Reg a, Reg b) { return _mm256_or_si256(a, b); }
  static Reg Mul(Reg a, Reg b) { return _mm256_mullo_epi16(a, b); }
  static Reg Shr7(Reg a) { return _mm256_srli_epi16(a, 7); }
  // One multiply-add of the byte pair (a, b) in each lane by the weight pair;
  // the sum stays at or below 255 * 128, inside the signed 16-bit result.
  template <int kWa, int kWb>
  static Reg Mix7(Reg a, Reg b) {
    static_assert(kWa + kWb == 128, "weights of a mean");
    return Shr7(_mm256_maddubs_epi16(_mm256_or_si256(a, _mm256_slli_epi16(b, 8)), Set1(kWa | kWb << 8)));
  }
  static Reg Shr8(Reg a) { return _mm256_srli_epi16(a, 8); }
  static Reg CmpGt(Reg a, Reg b) { return _mm256_cmpgt_epi16(a, b); }
  static Reg Min(Reg a, Reg b) { return _mm256_min_epi16(a, b); }
  static Reg Grey(Reg px) {
    Reg t = _mm256_madd_epi16(px, _mm256_setr_epi16(29, 150, 76, 0, 29, 150, 76, 0, 29, 150, 76, 0, 29, 150, 76, 0));
    t = _mm256_srli_epi32(_mm256_add_epi32(t, _mm256_shuffle_epi32(t, _MM_SHUFFLE(2, 3, 0, 1))), 8);
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(t, _MM_SHUFFLE(0, 0, 0, 0)), _MM_SHUFFLE(0, 0, 0, 0));
  }
};

}  // namespace

void CurveOverlayRun_avx2(uint8_t* f, std::size_t n, uint8_t* const* m) { curve_simd::CurveOverlayRun<Avx2>(f, n, m); }
void TintScreenRun_avx2(uint8_t* f, std::size_t n, uint8_t* const* m) { curve_simd::TintScreenRun<Avx2>(f, n, m); }
void FadeScreenRun_avx2(uint8_t* f, std::size_t n, uint8_t* const* m) { curve_simd::FadeScreenRun<Avx2>(f, n, m); }
void ScreenCurveRun_avx2(uint8_t* f, std::size_t n, uint8_t* const* m) { curve_simd::ScreenCurveRun<Avx2>(f, n, m); }
void CurveDarkenRun_avx2(uint8_t* f, std::size_t n, uint8_t* const* m) { curve_simd::CurveDarkenRun<Avx2>(f, n, m); }
void BurnScreenRun_avx2(uint8_t* f, std::size_t n, uint8_t* const* m) { curve_simd::BurnScreenRun<Avx2>(f, n, m); }

}  // namespace lumoconv2

#endif  // LUMOCONV2_ARCH_X86
