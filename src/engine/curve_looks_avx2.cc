// AVX2 implementations of the curve-graded looks' SIMD variants: 8 pixels per
// group, arithmetic in 16-bit lanes (bodies in curve_looks_simd.h).
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86

#include <immintrin.h>

#include "engine/curve_looks.h"
#include "engine/curve_looks_simd.h"
#include "engine/table_lookup_avx2.h"

namespace lumoconv2 {

namespace {

struct Avx2 {
  using Reg = __m256i;
  static constexpr std::size_t kPixels = 8;
  // 32 pixels as byte planes, each colour plane through its byte map by byte
  // shuffles (cheaper than gathers from the word tables); alpha kept, opaque or
  // mapped.
  static constexpr bool kMapsWords = true;
  static constexpr std::size_t kMapPixels = 32;
  static void MapGroup(uint8_t* dst, const uint8_t* src, const ChannelWords& words, curve_simd::AlphaPass alpha,
                       const uint8_t* alphaMap) {
    Reg px[4], plane[4];
    for (int k = 0; k < 4; ++k) px[k] = _mm256_loadu_si256(reinterpret_cast<const Reg*>(src) + k);
    ToBytePlanes(px, plane);
    for (int c = 0; c < 3; ++c) plane[c] = Lookup256(words.bytes[c], plane[c]);
    if (alpha == curve_simd::AlphaPass::kOpaque) plane[3] = _mm256_set1_epi8(-1);
    if (alpha == curve_simd::AlphaPass::kMap) plane[3] = Lookup256(alphaMap, plane[3]);
    FromBytePlanes(plane, px);
    for (int k = 0; k < 4; ++k) _mm256_storeu_si256(reinterpret_cast<Reg*>(dst) + k, px[k]);
  }
  struct Pair {
    Reg lo, hi;
  };
  static Pair Load(const uint8_t* p) {
    const Reg v = _mm256_loadu_si256(reinterpret_cast<const Reg*>(p));
    const Reg z = _mm256_setzero_si256();
    return {_mm256_unpacklo_epi8(v, z), _mm256_unpackhi_epi8(v, z)};
  }
  // The overlay and its softening on bytes: the complement above 128 once per
  // byte, one multiply per 16-bit lane, and the 78:50 mean by one multiply-add
  // of each (v, overlay) byte pair.
  static constexpr bool kSoftOverlayBytes = true;
  static Reg LoadBytes(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const Reg*>(p)); }
  static void StoreBytes(uint8_t* p, Reg v) { _mm256_storeu_si256(reinterpret_cast<Reg*>(p), v); }
  static Reg SoftOverlayBytes(Reg v, Reg m) {
    const Reg z = _mm256_setzero_si256();
    const Reg above = _mm256_cmpgt_epi8(_mm256_xor_si256(v, _mm256_set1_epi8(-128)), z);  // v > 128
    const Reg vx = _mm256_xor_si256(v, above), mx = _mm256_xor_si256(m, above);
    const Reg pLo = Shr7(Mul(_mm256_unpacklo_epi8(vx, z), _mm256_unpacklo_epi8(mx, z)));
    const Reg pHi = Shr7(Mul(_mm256_unpackhi_epi8(vx, z), _mm256_unpackhi_epi8(mx, z)));
    const Reg o = _mm256_xor_si256(_mm256_packus_epi16(pLo, pHi), above);
    const Reg w = Set1(78 | 50 << 8);
    return _mm256_packus_epi16(Shr7(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(v, o), w)),
                               Shr7(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(v, o), w)));
  }
  // Mask bytes as factors of Scale: each byte in the high half of its lane.
  static Pair LoadFactors(const uint8_t* p) {
    const Reg v = _mm256_loadu_si256(reinterpret_cast<const Reg*>(p));
    const Reg z = _mm256_setzero_si256();
    return {_mm256_unpacklo_epi8(z, v), _mm256_unpackhi_epi8(z, v)};
  }
  // The factors of 255 - byte.
  static Pair LoadNotFactors(const uint8_t* p) {
    const Reg v = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const Reg*>(p)), _mm256_set1_epi8(-1));
    const Reg z = _mm256_setzero_si256();
    return {_mm256_unpacklo_epi8(z, v), _mm256_unpackhi_epi8(z, v)};
  }
  // (a * byte) >> 8 for the byte of a factor: one high multiply.
  static Reg Scale(Reg a, Reg factor) { return _mm256_mulhi_epu16(a, factor); }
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
