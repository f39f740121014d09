// YV12 -> packed RGB, AVX2 implementations: 32 pixels (16 blocks) of one row
// per step (bodies in yv12_to_rgb_simd.h). The in-lane packs and unpacks are
// put back in pixel order by lane permutes before each store.
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include "convert/lanes_avx2.h"
#include "convert/yv12_to_rgb.h"
#include "convert/yv12_to_rgb_simd.h"

namespace lumoconv2::yuv {
namespace {

// Shuffle masks for RGB24: byte k of output part p (of 3 x 16 bytes per 16
// pixels) takes channel (16p + k) % 3 of pixel (16p + k) / 3; -128 gives 0.
struct Rgb24Masks {
  int8_t m[3][3][32];  // [part][channel][byte], the same 16 bytes in both lanes
};
constexpr Rgb24Masks MakeRgb24Masks() {
  Rgb24Masks t{};
  for (int part = 0; part < 3; ++part)
    for (int ch = 0; ch < 3; ++ch)
      for (int k = 0; k < 32; ++k) {
        const int pos = 16 * part + (k & 15);
        t.m[part][ch][k] = static_cast<int8_t>(pos % 3 == ch ? pos / 3 : -128);
      }
  return t;
}
alignas(32) constexpr Rgb24Masks kRgb24Masks = MakeRgb24Masks();

struct Avx2 : Avx2Lanes {
  static constexpr std::ptrdiff_t kPixels = 32;

  static Reg LoadChroma(const uint8_t* c) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c)));
  }

  // Each byte times 8 by one unsigned-by-signed multiply-add of the lane's pair.
  static void Times8(Reg yb, Reg& lo, Reg& hi) {
    lo = _mm256_maddubs_epi16(yb, _mm256_set1_epi16(0x0008));
    hi = _mm256_maddubs_epi16(yb, _mm256_set1_epi16(0x0800));
  }

  static Reg PackInterleave(Reg e, Reg o) {
    const Reg interleave = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15,
                                            0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
    return _mm256_shuffle_epi8(_mm256_packus_epi16(e, o), interleave);
  }

  // Interleaves four byte planes (32 bytes each, in order) into 32 four-byte pixels.
  static void Store4(uint8_t* dst, Reg c0, Reg c1, Reg c2, Reg c3) {
    const Reg a = _mm256_unpacklo_epi8(c0, c1), b = _mm256_unpackhi_epi8(c0, c1);
    const Reg c = _mm256_unpacklo_epi8(c2, c3), d = _mm256_unpackhi_epi8(c2, c3);
    const Reg p0 = _mm256_unpacklo_epi16(a, c), p1 = _mm256_unpackhi_epi16(a, c);  // 0-3|16-19, 4-7|20-23
    const Reg p2 = _mm256_unpacklo_epi16(b, d), p3 = _mm256_unpackhi_epi16(b, d);  // 8-11|24-27, 12-15|28-31
    Reg* p = reinterpret_cast<Reg*>(dst);
    _mm256_storeu_si256(p + 0, _mm256_permute2x128_si256(p0, p1, 0x20));
    _mm256_storeu_si256(p + 1, _mm256_permute2x128_si256(p2, p3, 0x20));
    _mm256_storeu_si256(p + 2, _mm256_permute2x128_si256(p0, p1, 0x31));
    _mm256_storeu_si256(p + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
  }

  // 32 pixels of B, G, R bytes -> 96 bytes B, G, R, ...: per 128-bit lane (16
  // pixels) three shuffles per part, then the lanes put in order.
  static void StoreRgb24(uint8_t* dst, Reg b8, Reg g8, Reg r8) {
    const Reg planes[3] = {b8, g8, r8};
    Reg out[3];
    for (int part = 0; part < 3; ++part) {
      Reg acc = _mm256_setzero_si256();
      for (int ch = 0; ch < 3; ++ch)
        acc = _mm256_or_si256(acc, _mm256_shuffle_epi8(planes[ch], _mm256_load_si256(
                                       reinterpret_cast<const Reg*>(kRgb24Masks.m[part][ch]))));
      out[part] = acc;  // lo lane: bytes 16p.. of pixels 0..15; hi lane: of pixels 16..31
    }
    Reg* p = reinterpret_cast<Reg*>(dst);
    _mm256_storeu_si256(p + 0, _mm256_permute2x128_si256(out[0], out[1], 0x20));
    _mm256_storeu_si256(p + 1, _mm256_permute2x128_si256(out[2], out[0], 0x30));
    _mm256_storeu_si256(p + 2, _mm256_permute2x128_si256(out[1], out[2], 0x31));
  }

  // Prefix sums within each 8-byte quarter by shifts of 1, 2 and 4 bytes, then
  // the totals of the low 128-bit half's quarters added to the high half's.
  static Reg ScanAdd8(Reg t, Reg& in) {
    const Reg lastByte = _mm256_setr_epi8(7, 7, 7, 7, 7, 7, 7, 7, 15, 15, 15, 15, 15, 15, 15, 15,  //
                                          7, 7, 7, 7, 7, 7, 7, 7, 15, 15, 15, 15, 15, 15, 15, 15);
    Reg s = _mm256_add_epi8(t, _mm256_slli_epi64(t, 8));
    s = _mm256_add_epi8(s, _mm256_slli_epi64(s, 16));
    s = _mm256_add_epi8(s, _mm256_slli_epi64(s, 32));
    const Reg totals = _mm256_shuffle_epi8(s, lastByte);
    s = _mm256_add_epi8(_mm256_add_epi8(s, _mm256_permute2x128_si256(totals, totals, 0x08)), in);  // [0 | low]
    const Reg last = _mm256_shuffle_epi8(s, lastByte);
    in = _mm256_permute2x128_si256(last, last, 0x11);
    return s;
  }
};

}  // namespace

LUMOCONV2_YV12_TO_RGB_KERNELS(avx2, Avx2)

}  // namespace lumoconv2::yuv

#endif
