// Y'CbCr -> 4-byte RGB rows, AVX2: 32 pixels per step (body in
// frame_convert_yuv_to_rgb_simd.h).
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include "convert/frame_convert_yuv_to_rgb_simd.h"
#include "convert/lanes_avx2.h"

namespace lumoconv2::frame {
namespace {

// Shuffle controls of StorePlanes3: byte j of chunk k of a lane is output byte
// 16 k + j, channel (16 k + j) % 3 of pixel (16 k + j) / 3, taken from plane
// channel's byte of that pixel (even pixels first); -1 elsewhere.
struct Planes3Masks {
  int8_t m[3][3][32];
};
constexpr Planes3Masks MakePlanes3Masks() {
  Planes3Masks t{};
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 3; ++c)
      for (int j = 0; j < 32; ++j) {
        const int g = 16 * k + (j & 15), p = g / 3;
        t.m[k][c][j] = static_cast<int8_t>(g % 3 == c ? (p & 1) * 8 + p / 2 : -1);
      }
  return t;
}
alignas(32) constexpr Planes3Masks kPlanes3Masks = MakePlanes3Masks();

struct Avx2 : Avx2Lanes {
  static constexpr std::ptrdiff_t kPixels = 32;
  static Reg MulHiU(Reg a, Reg b) { return _mm256_mulhi_epu16(a, b); }
  static Reg PackUs(Reg a, Reg b) { return _mm256_packus_epi16(a, b); }
  static Reg Zip8Lo(Reg a, Reg b) { return _mm256_unpacklo_epi8(a, b); }
  static Reg Zip8Hi(Reg a, Reg b) { return _mm256_unpackhi_epi8(a, b); }
  static Reg Zip32Lo(Reg a, Reg b) { return _mm256_unpacklo_epi32(a, b); }
  static Reg Zip32Hi(Reg a, Reg b) { return _mm256_unpackhi_epi32(a, b); }
  // The 16 bytes in both lanes; one shuffle moves bytes 0-7 (8-15 in the high
  // lane) into the high byte of each 16-bit lane.
  static Reg LoadHalfShifted(const uint8_t* c) {
    const Reg both = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c)));
    const Reg high = _mm256_setr_epi8(-1, 0, -1, 1, -1, 2, -1, 3, -1, 4, -1, 5, -1, 6, -1, 7, -1, 8, -1, 9, -1, 10,
                                      -1, 11, -1, 12, -1, 13, -1, 14, -1, 15);
    return _mm256_shuffle_epi8(both, high);
  }
  // Loads of lanes [elements 0-3 | 8-11] and [4-7 | 12-15]: an in-lane shuffle
  // gathers each lane's low and high halves, and 64-bit unpacks pair them up
  // in element order.
  static void LoadHalves(const uint8_t* p, Reg* lo, Reg* hi) {
    auto half = [&](int at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)); };
    const Reg a = _mm256_inserti128_si256(_mm256_castsi128_si256(half(0)), half(32), 1);
    const Reg b = _mm256_inserti128_si256(_mm256_castsi128_si256(half(16)), half(48), 1);
    const Reg split = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15, 0, 1, 4, 5, 8, 9, 12,
                                       13, 2, 3, 6, 7, 10, 11, 14, 15);
    const Reg sa = _mm256_shuffle_epi8(a, split), sb = _mm256_shuffle_epi8(b, split);
    *lo = _mm256_unpacklo_epi64(sa, sb);
    *hi = _mm256_unpackhi_epi64(sa, sb);
  }
  // 3-byte pixels straight from the byte planes in memory order (each lane:
  // its 16 pixels, the even ones in bytes 0-7, the odd ones in bytes 8-15).
  // Each lane's 48 output bytes are three 16-byte chunks, each gathered from
  // the three planes by in-lane shuffles; the 96 bytes go out in three stores.
  static void StorePlanes3(uint8_t* dst, Reg p0, Reg p1, Reg p2) {
    const Reg planes[3] = {p0, p1, p2};
    Reg chunk[3];
    for (int k = 0; k < 3; ++k) {
      chunk[k] = Zero();
      for (int c = 0; c < 3; ++c) {
        const Reg m = Load(reinterpret_cast<const uint8_t*>(kPlanes3Masks.m[k][c]));
        chunk[k] = Or(chunk[k], _mm256_shuffle_epi8(planes[c], m));
      }
    }
    Store(dst, _mm256_permute2x128_si256(chunk[0], chunk[1], 0x20));
    Store(dst + 32, _mm256_permute2x128_si256(chunk[2], chunk[0], 0x30));
    Store(dst + 64, _mm256_permute2x128_si256(chunk[1], chunk[2], 0x31));
  }
  // o0..o3 hold pixels [0-3 | 16-19], [4-7 | 20-23], [8-11 | 24-27], [12-15 | 28-31].
  static void StorePixels(uint8_t* dst, Reg o0, Reg o1, Reg o2, Reg o3) {
    Store(dst, _mm256_permute2x128_si256(o0, o1, 0x20));
    Store(dst + 32, _mm256_permute2x128_si256(o2, o3, 0x20));
    Store(dst + 64, _mm256_permute2x128_si256(o0, o1, 0x31));
    Store(dst + 96, _mm256_permute2x128_si256(o2, o3, 0x31));
  }
};

}  // namespace

extern const YuvToRgbRows kYuvToRgbRowsAvx2 = LUMOCONV2_YUV_TO_RGB_ROWS_AND_3(Avx2);

}  // namespace lumoconv2::frame

#endif
