// 4-byte RGB -> Y'CbCr rows, SSE2: 16 pixels per step (bodies in
// frame_convert_rgb_to_yuv_simd.h).
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include "convert/frame_convert_rgb_to_yuv_simd.h"
#include "convert/lanes_sse2.h"

namespace lumoconv2::frame {
namespace {

struct Sse2 : Sse2Lanes {
  static constexpr std::ptrdiff_t kChunk = 16;
  static Reg PackLuma(Reg r0, Reg r1) { return _mm_packs_epi32(r0, r1); }
  static void StoreLuma(uint8_t* y, Reg p0, Reg p1) { Store(y, _mm_packus_epi16(p0, p1)); }
  // Gives a0 a2 b0 b2: each shuffle brings elements 0 and 2 into the low half, and the unpack
  // joins the halves.
  static Reg Evens(Reg a, Reg b) {
    return _mm_unpacklo_epi64(_mm_shuffle_epi32(a, _MM_SHUFFLE(3, 1, 2, 0)),
                              _mm_shuffle_epi32(b, _MM_SHUFFLE(3, 1, 2, 0)));
  }
  // The 64-bit shift puts each odd element on its even neighbour, so the sums land in elements 0
  // and 2; Evens drops the rest.
  static Reg PairSum(Reg a, Reg b) {
    return Evens(_mm_add_epi32(a, _mm_srli_epi64(a, 32)), _mm_add_epi32(b, _mm_srli_epi64(b, 32)));
  }
  static void StoreChroma(uint8_t* c, Reg e0, Reg e1) {
    // Packing w with itself repeats the 8 bytes; storing only the low half keeps the write within
    // the step's chroma.
    const Reg w = _mm_packs_epi32(e0, e1);
    _mm_storel_epi64(reinterpret_cast<Reg*>(c), _mm_packus_epi16(w, w));
  }
};

}  // namespace

extern const RgbToYuvRows kRgbToYuvRowsSse2 = LUMOCONV2_RGB_TO_YUV_ROWS(Sse2);

}  // namespace lumoconv2::frame

#endif
