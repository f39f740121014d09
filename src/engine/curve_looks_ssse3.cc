// SSSE3 implementations of the curve-graded looks whose steps mix byte pairs:
// the SSE2 registers with the 7-bit means by one multiply-add of byte pairs,
// and the overlay with its softening on bytes (bodies in curve_looks_simd.h).
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86

#include <tmmintrin.h>

#include "engine/curve_looks.h"
#include "engine/curve_looks_sse2_lanes.h"

namespace lumoconv2 {

namespace {

struct Ssse3 : Sse2 {
  // One multiply-add of the byte pair (a, b) in each lane by the weight pair;
  // the sum stays at or below 255 * 128, inside the signed 16-bit result.
  template <int kWa, int kWb>
  static Reg Mix7(Reg a, Reg b) {
    static_assert(kWa + kWb == 128, "weights of a mean");
    return Shr7(_mm_maddubs_epi16(_mm_or_si128(a, _mm_slli_epi16(b, 8)), Set1(kWa | kWb << 8)));
  }
  // The overlay and its softening on bytes: the complement above 128 once per
  // byte, one multiply per 16-bit lane, and the 78:50 mean by one multiply-add
  // of each (v, overlay) byte pair.
  static constexpr bool kSoftOverlayBytes = true;
  static Reg LoadBytes(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const Reg*>(p)); }
  static void StoreBytes(uint8_t* p, Reg v) { _mm_storeu_si128(reinterpret_cast<Reg*>(p), v); }
  static Reg SoftOverlayBytes(Reg v, Reg m) {
    const Reg z = _mm_setzero_si128();
    const Reg above = _mm_cmpgt_epi8(_mm_xor_si128(v, _mm_set1_epi8(-128)), z);  // v > 128
    const Reg vx = _mm_xor_si128(v, above), mx = _mm_xor_si128(m, above);
    const Reg pLo = Shr7(Mul(_mm_unpacklo_epi8(vx, z), _mm_unpacklo_epi8(mx, z)));
    const Reg pHi = Shr7(Mul(_mm_unpackhi_epi8(vx, z), _mm_unpackhi_epi8(mx, z)));
    const Reg o = _mm_xor_si128(_mm_packus_epi16(pLo, pHi), above);
    const Reg w = Set1(78 | 50 << 8);
    return _mm_packus_epi16(Shr7(_mm_maddubs_epi16(_mm_unpacklo_epi8(v, o), w)),
                            Shr7(_mm_maddubs_epi16(_mm_unpackhi_epi8(v, o), w)));
  }
};

}  // namespace

void CurveOverlayRun_ssse3(uint8_t* f, std::size_t n, uint8_t* const* m) { curve_simd::CurveOverlayRun<Ssse3>(f, n, m); }
void FadeScreenRun_ssse3(uint8_t* f, std::size_t n, uint8_t* const* m) { curve_simd::FadeScreenRun<Ssse3>(f, n, m); }
void CurveDarkenRun_ssse3(uint8_t* f, std::size_t n, uint8_t* const* m) { curve_simd::CurveDarkenRun<Ssse3>(f, n, m); }

}  // namespace lumoconv2

#endif  // LUMOCONV2_ARCH_X86
