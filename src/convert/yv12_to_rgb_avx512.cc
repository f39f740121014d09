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

// Indices that pair two channel vectors a, b into the words (a, b) of pixels
// `first` .. first + 31, ordered so that the in-lane word unpacks of two such
// pairings give pixels first .. first + 15 (low words of each lane) and
// first + 16 .. first + 31 (high words).
struct PairIndices {
  int8_t lo[64], hi[64];
};
constexpr PairIndices MakePairIndices() {
  PairIndices t{};
  for (int half = 0; half < 2; ++half)
    for (int w = 0; w < 32; ++w) {
      const int q = w / 8, r = w % 8;
      const int p = 32 * half + (r < 4 ? 4 * q + r : 16 + 4 * q + r - 4);
      int8_t* idx = half ? t.hi : t.lo;
      idx[2 * w] = static_cast<int8_t>(PackedPosition(p));
      idx[2 * w + 1] = static_cast<int8_t>(64 + PackedPosition(p));
    }
  return t;
}
alignas(64) constexpr PairIndices kPairIndices = MakePairIndices();

// RGB24: output vector o holds bytes 64o .. 64o + 63 of 64 pixels B, G, R. A
// two-table permute takes its B and G bytes, a masked one merges in its R.
struct Rgb24Indices {
  int8_t bg[3][64], r[3][64];
  uint64_t redBytes[3];
};
constexpr Rgb24Indices MakeRgb24Indices() {
  Rgb24Indices t{};
  for (int o = 0; o < 3; ++o)
    for (int k = 0; k < 64; ++k) {
      const int byte = 64 * o + k, pixel = byte / 3, channel = byte % 3;
      const int8_t at = static_cast<int8_t>(PackedPosition(pixel));
      t.bg[o][k] = channel == 1 ? static_cast<int8_t>(64 + at) : at;
      t.r[o][k] = at;
      if (channel == 2) t.redBytes[o] |= uint64_t{1} << k;
    }
  return t;
}
alignas(64) constexpr Rgb24Indices kRgb24Indices = MakeRgb24Indices();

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
  static void Store4(uint8_t* dst, Reg c0, Reg c1, Reg c2, Reg c3) {
    const Reg lo = _mm512_load_si512(kPairIndices.lo), hi = _mm512_load_si512(kPairIndices.hi);
    const Reg a0 = _mm512_permutex2var_epi8(c0, lo, c1), a1 = _mm512_permutex2var_epi8(c0, hi, c1);
    const Reg b0 = _mm512_permutex2var_epi8(c2, lo, c3), b1 = _mm512_permutex2var_epi8(c2, hi, c3);
    Store(dst, _mm512_unpacklo_epi16(a0, b0));
    Store(dst + 64, _mm512_unpackhi_epi16(a0, b0));
    Store(dst + 128, _mm512_unpacklo_epi16(a1, b1));
    Store(dst + 192, _mm512_unpackhi_epi16(a1, b1));
  }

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
  static void StoreRgb24(uint8_t* dst, Reg b8, Reg g8, Reg r8) {
    for (int o = 0; o < 3; ++o) {
      const Reg bg = _mm512_permutex2var_epi8(b8, _mm512_load_si512(kRgb24Indices.bg[o]), g8);
      Store(dst + 64 * o, _mm512_mask_permutexvar_epi8(bg, kRgb24Indices.redBytes[o],
                                                       _mm512_load_si512(kRgb24Indices.r[o]), r8));
    }
  }
};

}  // namespace

LUMOCONV2_YV12_TO_RGB_KERNELS(avx512, Avx512)

}  // namespace lumoconv2::yuv

#endif
