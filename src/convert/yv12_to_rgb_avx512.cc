// YV12 -> packed RGB, AVX-512 implementations: 64 pixels (32 blocks) of one
// row per step (bodies in yv12_to_rgb_simd.h). The channel bytes stay in the
// packs' lane order; byte permutes put them in pixel order while interleaving
// them (eight for four byte planes, six for three).
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include "convert/lanes_avx512.h"
#include "convert/yv12_to_rgb.h"
#include "convert/yv12_to_rgb_simd.h"

namespace lumoconv2::yuv {
namespace {

struct Avx512 : Avx512Lanes {
  static constexpr std::ptrdiff_t kPixels = 64;

  static Reg LoadChroma(const uint8_t* c) {
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(c)));
  }

  // Each byte times 8 by one unsigned-by-signed multiply-add of the lane's pair.
  static void Times8(Reg yb, Reg& lo, Reg& hi) {
    lo = _mm512_maddubs_epi16(yb, _mm512_set1_epi16(0x0008));
    hi = _mm512_maddubs_epi16(yb, _mm512_set1_epi16(0x0800));
  }

  // Clamped bytes in the packs' order (PackedPosition, lanes_avx512.h); Store4
  // and StoreRgb24 reorder.
  static Reg PackInterleave(Reg e, Reg o) { return _mm512_packus_epi16(e, o); }

  // Four byte planes in PackInterleave's order -> 64 four-byte pixels, c0
  // first in memory.
  static void Store4(uint8_t* dst, Reg c0, Reg c1, Reg c2, Reg c3) { StorePackedPlanes4(dst, c0, c1, c2, c3); }

  // Error carry: prefix sums within each 8-byte quarter by shifts of 1, 2 and
  // 4 bytes, then each 128-bit lane's quarters get the totals of the lanes
  // below it (a lane-level prefix by shifts of one and two lanes).
  static Reg ScanAdd8(Reg t, Reg& in) {
    const Reg lastByte = _mm512_broadcast_i32x4(_mm_setr_epi8(7, 7, 7, 7, 7, 7, 7, 7, 15, 15, 15, 15, 15, 15, 15, 15));
    Reg s = _mm512_add_epi8(t, _mm512_slli_epi64(t, 8));
    s = _mm512_add_epi8(s, _mm512_slli_epi64(s, 16));
    s = _mm512_add_epi8(s, _mm512_slli_epi64(s, 32));
    // (Zero-masking lane shuffles: lanes shifted up, the vacated ones zero.)
    Reg below = _mm512_shuffle_epi8(s, lastByte);                                                  // lane totals
    below = _mm512_add_epi8(below, _mm512_maskz_shuffle_i64x2(0xfc, below, below, _MM_SHUFFLE(2, 1, 0, 0)));
    below = _mm512_add_epi8(below, _mm512_maskz_shuffle_i64x2(0xf0, below, below, _MM_SHUFFLE(1, 0, 0, 0)));
    below = _mm512_maskz_shuffle_i64x2(0xfc, below, below, _MM_SHUFFLE(2, 1, 0, 0));              // lanes below
    s = _mm512_add_epi8(_mm512_add_epi8(s, below), in);
    const Reg last = _mm512_shuffle_epi8(s, lastByte);
    in = _mm512_maskz_shuffle_i64x2(0xff, last, last, _MM_SHUFFLE(3, 3, 3, 3));  // lane 3 to all
    return s;
  }

  // Words a0 b0 a1 b1 ... (in-lane unpacks, then lanes put in order).
  static void StoreZip16(uint8_t* p, Reg a, Reg b) {
    const Reg lo = _mm512_unpacklo_epi16(a, b), hi = _mm512_unpackhi_epi16(a, b);
    Store(p, _mm512_permutex2var_epi64(lo, _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11), hi));
    Store(p + 64, _mm512_permutex2var_epi64(lo, _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15), hi));
  }

  // Three byte planes in PackInterleave's order -> 64 pixels B, G, R.
  static void StoreRgb24(uint8_t* dst, Reg b8, Reg g8, Reg r8) { StorePackedPlanes3(dst, b8, g8, r8); }
};

}  // namespace

LUMOCONV2_YV12_TO_RGB_KERNELS(avx512, Avx512)

}  // namespace lumoconv2::yuv

#endif
