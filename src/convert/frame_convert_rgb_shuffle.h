// Direct rows between the 3- and 4-byte RGB layouts of LC2ConvertFrame: each
// output byte is one input byte of the same pixel, or 255 (alpha the input
// lacks). Scalar model and the table of implementations (AVX2 beside it).
#ifndef LUMOCONV2_CONVERT_FRAME_CONVERT_RGB_SHUFFLE_H
#define LUMOCONV2_CONVERT_FRAME_CONVERT_RGB_SHUFFLE_H

#include <cstddef>
#include <cstdint>

#include "common/impl_table.h"
#include "common/isa_namespace.h"
#include "lumoconv2/frame_convert.h"

namespace lumoconv2::frame {

struct ByteShuffle {
  LC2PixelFormat src, dst;
  int srcBytes, dstBytes;  // 3 or 4
  int8_t from[4];          // output byte i of a pixel is input byte from[i]; -1: 255
};
// False unless both formats are 3- or 4-byte layouts.
bool MakeByteShuffle(LC2PixelFormat src, LC2PixelFormat dst, ByteShuffle* shuffle);

LUMOCONV2_ISA_BEGIN

template <int S, int D>
inline void ShuffleRangeOf(uint8_t* dst, const uint8_t* src, std::ptrdiff_t begin, std::ptrdiff_t end,
                           const ByteShuffle& s) {
  // Alpha the input lacks reads a 255 placed after the pixel's bytes.
  int at[D];
  for (int i = 0; i < D; ++i) at[i] = s.from[i] < 0 ? S : s.from[i];
  for (std::ptrdiff_t x = begin; x < end; ++x) {
    uint8_t in[S + 1];
    for (int i = 0; i < S; ++i) in[i] = src[x * S + i];
    in[S] = 255;
    for (int i = 0; i < D; ++i) dst[x * D + i] = in[at[i]];
  }
}

inline void ShuffleRange(uint8_t* dst, const uint8_t* src, std::ptrdiff_t begin, std::ptrdiff_t end,
                         const ByteShuffle& s) {
  if (s.srcBytes == 4 && s.dstBytes == 4) ShuffleRangeOf<4, 4>(dst, src, begin, end, s);
  else if (s.srcBytes == 4) ShuffleRangeOf<4, 3>(dst, src, begin, end, s);
  else if (s.dstBytes == 4) ShuffleRangeOf<3, 4>(dst, src, begin, end, s);
  else ShuffleRangeOf<3, 3>(dst, src, begin, end, s);
}

LUMOCONV2_ISA_END

using ShuffleRowFn = void (*)(uint8_t* dst, const uint8_t* src, std::ptrdiff_t count, const ByteShuffle& s);

// Scalar model and AVX2 (SSE2 has no byte shuffle: the model serves it).
void ShuffleRow_c(uint8_t* dst, const uint8_t* src, std::ptrdiff_t count, const ByteShuffle& s);
void ShuffleRow_avx2(uint8_t* dst, const uint8_t* src, std::ptrdiff_t count, const ByteShuffle& s);
extern const ImplTable<ShuffleRowFn> kShuffleRows;

}  // namespace lumoconv2::frame

#endif
