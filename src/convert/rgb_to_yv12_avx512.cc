// Packed RGB to YV12, AVX-512: 64 pixels of two rows (32 blocks) per step, in
// two halves of 32 pixels (driver in rgb_to_yv12_simd.h).
// Each source becomes, per pixel, a 16-bit lane pair P = (B, R) or (R, B) and
// a lane pair Q = (G, 0). Vector k of a half step holds pixels 16k .. 16k+15,
// four to a 128-bit lane; the in-lane packs are put back in pixel (block)
// order by one permute per output.
#include "common/cpu.h"
#include "convert/rgb_to_yv12.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include "convert/lanes_avx512.h"
#include "convert/rgb_to_yv12_simd.h"

namespace lumoconv2 {

namespace {

// After the two in-lane luma packs, 128-bit lane q holds the dwords of
// pixels 4q.., 16+4q.., 32+4q.., 48+4q..: dword j of the result takes dword
// 4 (j % 4) + j / 4.
struct Orders {
  int32_t luma[16];
  int8_t chroma[64];  // bytes: U of blocks 0..31, then V of blocks 0..31
};
constexpr Orders MakeOrders() {
  Orders t{};
  for (int j = 0; j < 16; ++j) t.luma[j] = 4 * (j % 4) + j / 4;
  // After the chroma packs lane q holds 8 U bytes of blocks 2q, 2q+1, 8+2q,
  // 9+2q, 16+2q, 17+2q, 24+2q, 25+2q, then the 8 V bytes of the same blocks.
  for (int q = 0; q < 4; ++q)
    for (int i = 0; i < 8; ++i) {
      const int block = 8 * (i / 2) + 2 * q + i % 2;
      t.chroma[block] = static_cast<int8_t>(16 * q + i);
      t.chroma[32 + block] = static_cast<int8_t>(16 * q + 8 + i);
    }
  return t;
}
alignas(64) constexpr Orders kOrders = MakeOrders();

struct Avx512 : Avx512Lanes {
  static constexpr int64_t kBlocks = 32;
  template <RgbFormat F> struct Source;  // defined below

  // Quadwords 0, 4, 1, 5, 2, 6, 3, 7: the in-lane unpacks then give pixels in order.
  static Reg LoadWords(const uint8_t* s) {
    return _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 4, 1, 5, 2, 6, 3, 7), Load(s));
  }

  // In-lane pack order; the sums (25 B + 66 R + 129 G) are below 65536, so the
  // unsigned pack keeps them whole.
  static Reg Luma(Reg d0, Reg d1) { return _mm512_srli_epi16(_mm512_packus_epi32(d0, d1), 8); }

  static void StoreLuma(Reg lo, Reg hi, uint8_t* y) {
    const Reg bytes = _mm512_permutexvar_epi32(_mm512_load_si512(kOrders.luma), _mm512_packus_epi16(lo, hi));
    Store(y, _mm512_add_epi8(bytes, _mm512_set1_epi8(16)));
  }

  // Lane q: blocks 2q, 2q+1, 8+2q, 9+2q of the 32 pixels.
  static Reg BlockSums(Reg a0, Reg a1, Reg b0, Reg b1) {
    const __m512 x = _mm512_castsi512_ps(_mm512_add_epi16(a0, b0)), z = _mm512_castsi512_ps(_mm512_add_epi16(a1, b1));
    return _mm512_add_epi16(_mm512_castps_si512(_mm512_shuffle_ps(x, z, _MM_SHUFFLE(2, 0, 2, 0))),
                            _mm512_castps_si512(_mm512_shuffle_ps(x, z, _MM_SHUFFLE(3, 1, 3, 1))));
  }

  // Signed bytes U - 128 and V - 128, put in block order with U in the low
  // 256 bits and V in the high ones. (The zero-masking extract with every lane
  // kept is the plain instruction.)
  static void StoreChroma(const Reg* us, const Reg* vs, uint8_t* u, uint8_t* v) {
    const Reg uv = _mm512_packs_epi16(_mm512_packs_epi32(us[0], us[1]), _mm512_packs_epi32(vs[0], vs[1]));
    const Reg ordered = _mm512_xor_si512(_mm512_permutexvar_epi8(_mm512_load_si512(kOrders.chroma), uv),
                                         _mm512_set1_epi8(static_cast<char>(0x80)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(u), _mm512_maskz_extracti64x4_epi64(0xf, ordered, 0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(v), _mm512_maskz_extracti64x4_epi64(0xf, ordered, 1));
  }
};

using Pixels32 = rgb_simd::Pixels<Avx512>;

// G of each pixel into its dword's low byte: byte 4j + offset, zero elsewhere
// (the masked-off bytes of the permute).
constexpr __mmask64 kFirstOfDword = 0x1111111111111111ull;
struct GreenIndices {
  int8_t at[4][64];  // by G's offset in the pixel
};
constexpr GreenIndices MakeGreenIndices() {
  GreenIndices t{};
  for (int off = 0; off < 4; ++off)
    for (int j = 0; j < 16; ++j) t.at[off][4 * j] = static_cast<int8_t>(4 * j + off);
  return t;
}
alignas(64) constexpr GreenIndices kGreenIndices = MakeGreenIndices();

// B and R share the parity of their byte offsets: the even bytes (mask) or the
// odd bytes (shift) of each 16-bit lane.
template <RgbFormat F>
struct Input32 {
  static constexpr int OffB = RgbLayout<F>::kOffB, OffG = RgbLayout<F>::kOffG, OffR = RgbLayout<F>::kOffR;
  static_assert((OffB & 1) == (OffR & 1), "B and R in one lane pair");
  static constexpr int kSlotB = OffB & 2, kSlotG = 1, kSlotR = OffR & 2, kBytes = 4;
  static void Load(const uint8_t* s, Pixels32* px) {
    const __m512i toG = _mm512_load_si512(kGreenIndices.at[OffG]);
    for (int k = 0; k < 2; ++k) {
      const __m512i v = _mm512_loadu_si512(s + 64 * k);
      px->p[k] = (OffB & 1) ? _mm512_srli_epi16(v, 8) : _mm512_and_si512(v, _mm512_set1_epi16(0x00FF));
      px->q[k] = _mm512_maskz_permutexvar_epi8(kFirstOfDword, toG, v);
    }
  }
};

// RGB24: each vector's 16 pixels (48 bytes) from one 64-byte load, the second
// vector's from 16 bytes before them, so no load passes the 96 bytes of the
// half step.
struct Spread24 {
  int8_t br[2][64], g[2][64];
};
constexpr Spread24 MakeSpread24() {
  Spread24 t{};
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 16; ++j) {
      const int at = 3 * j + 16 * k;  // pixel j of vector k in its load
      t.br[k][4 * j] = static_cast<int8_t>(at);
      t.br[k][4 * j + 2] = static_cast<int8_t>(at + 2);
      t.g[k][4 * j] = static_cast<int8_t>(at + 1);
    }
  return t;
}
alignas(64) constexpr Spread24 kSpread24 = MakeSpread24();

struct Input24 {
  static constexpr int kSlotB = 0, kSlotG = 1, kSlotR = 2, kBytes = 3;
  static void Load(const uint8_t* s, Pixels32* px) {
    constexpr __mmask64 kEvenBytes = 0x5555555555555555ull;
    for (int k = 0; k < 2; ++k) {
      const __m512i v = _mm512_loadu_si512(s + 32 * k);
      px->p[k] = _mm512_maskz_permutexvar_epi8(kEvenBytes, _mm512_load_si512(kSpread24.br[k]), v);
      px->q[k] = _mm512_maskz_permutexvar_epi8(kFirstOfDword, _mm512_load_si512(kSpread24.g[k]), v);
    }
  }
};

template <RgbFormat F>
struct Avx512::Source : rgb_simd::SourceKind<Avx512, F, Input32<F>, Input24> {};

}  // namespace

RgbToYv12RowFn RgbToYv12RowFor_avx512(RgbFormat format) { return rgb_simd::RowFor<Avx512>(format); }

}  // namespace lumoconv2

#endif
