// YV12 -> packed RGB, SSE2 implementations: 16 pixels (8 blocks) of one row
// per step (bodies in yv12_to_rgb_simd.h).
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include "convert/lanes_sse2.h"
#include "convert/yv12_to_rgb.h"
#include "convert/yv12_to_rgb_simd.h"

namespace lumoconv2::yuv {
namespace {

struct Sse2 : Sse2Lanes {
  static constexpr std::ptrdiff_t kPixels = 16;

  static Reg LoadChroma(const uint8_t* c) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const Reg*>(c)), _mm_setzero_si128());
  }

  static void Times8(Reg yb, Reg& lo, Reg& hi) {
    const Reg mask = _mm_set1_epi16(0x7f8);
    lo = _mm_and_si128(_mm_slli_epi16(yb, 3), mask);
    hi = _mm_and_si128(_mm_srli_epi16(yb, 5), mask);
  }

  static Reg PackInterleave(Reg e, Reg o) {
    const Reg packed = _mm_packus_epi16(e, o);  // e0..e7, o0..o7
    return _mm_unpacklo_epi8(packed, _mm_srli_si128(packed, 8));
  }

  // Interleaves four byte planes into 16 four-byte pixels (c0 first in memory).
  static void Store4(uint8_t* dst, Reg c0, Reg c1, Reg c2, Reg c3) {
    const Reg a = _mm_unpacklo_epi8(c0, c1), b = _mm_unpackhi_epi8(c0, c1);
    const Reg c = _mm_unpacklo_epi8(c2, c3), d = _mm_unpackhi_epi8(c2, c3);
    Reg* p = reinterpret_cast<Reg*>(dst);
    _mm_storeu_si128(p + 0, _mm_unpacklo_epi16(a, c));
    _mm_storeu_si128(p + 1, _mm_unpackhi_epi16(a, c));
    _mm_storeu_si128(p + 2, _mm_unpacklo_epi16(b, d));
    _mm_storeu_si128(p + 3, _mm_unpackhi_epi16(b, d));
  }

  // Four B, G, R, x pixels -> their 12 B, G, R bytes at the bottom, top 4 bytes zero.
  static Reg Drop4th(Reg px) {
    const Reg lo = _mm_and_si128(px, _mm_set1_epi64x(0x0000000000ffffffLL));
    const Reg hi = _mm_and_si128(_mm_srli_epi64(px, 8), _mm_set1_epi64x(0x0000ffffff000000LL));
    const Reg t = _mm_or_si128(lo, hi);  // 6 bytes per 64-bit half
    return _mm_or_si128(_mm_move_epi64(t), _mm_slli_si128(_mm_srli_si128(t, 8), 6));
  }

  static void StoreRgb24(uint8_t* dst, Reg b8, Reg g8, Reg r8) {
    const Reg zero = _mm_setzero_si128();
    const Reg bgl = _mm_unpacklo_epi8(b8, g8), bgh = _mm_unpackhi_epi8(b8, g8);
    const Reg rl = _mm_unpacklo_epi8(r8, zero), rh = _mm_unpackhi_epi8(r8, zero);
    const Reg c0 = Drop4th(_mm_unpacklo_epi16(bgl, rl)), c1 = Drop4th(_mm_unpackhi_epi16(bgl, rl));
    const Reg c2 = Drop4th(_mm_unpacklo_epi16(bgh, rh)), c3 = Drop4th(_mm_unpackhi_epi16(bgh, rh));
    Reg* p = reinterpret_cast<Reg*>(dst);
    _mm_storeu_si128(p + 0, _mm_or_si128(c0, _mm_slli_si128(c1, 12)));
    _mm_storeu_si128(p + 1, _mm_or_si128(_mm_srli_si128(c1, 4), _mm_slli_si128(c2, 8)));
    _mm_storeu_si128(p + 2, _mm_or_si128(_mm_srli_si128(c2, 8), _mm_slli_si128(c3, 4)));
  }

  // Prefix sums within each 8-byte half by shifts of 1, 2 and 4 bytes; each
  // half's last byte is then spread over the half.
  static Reg ScanAdd8(Reg t, Reg& in) {
    Reg s = _mm_add_epi8(t, _mm_slli_epi64(t, 8));
    s = _mm_add_epi8(s, _mm_slli_epi64(s, 16));
    s = _mm_add_epi8(_mm_add_epi8(s, _mm_slli_epi64(s, 32)), in);
    const Reg last = _mm_shufflehi_epi16(_mm_shufflelo_epi16(_mm_srli_epi64(s, 56), 0), 0);
    in = _mm_or_si128(last, _mm_slli_epi16(last, 8));
    return s;
  }
};

}  // namespace

LUMOCONV2_YV12_TO_RGB_KERNELS(sse2, Sse2)

}  // namespace lumoconv2::yuv

#endif
