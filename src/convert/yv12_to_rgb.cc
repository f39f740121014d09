// YV12 -> packed RGB: scalar row models, dispatch and the seven exported functions.
#include "convert/yv12_to_rgb.h"

#include "convert/convert_common.h"
#include "lumoconv2/convert.h"

namespace lumoconv2::yuv {

// Converts planar YV12 pictures to seven packed RGB layouts, choosing the kernels at run time. An
// exported function passes its layout's row table, pair table and width rounding to one shared
// routine, which checks the call, picks an instruction set and walks the rows. The scalar row
// functions end up in the first slot of the tables, and the scalar pair functions are built from
// them. The tables are constant and no state is kept between calls.
void YuvToRgb32Row_c(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                     std::ptrdiff_t count) {
  FixedPointRowRange<Rgb32Layout>(dst, y, u, v, 0, count);
}
void YuvToRgb24Row_c(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                     std::ptrdiff_t count) {
  FixedPointRowRange<Rgb24Layout>(dst, y, u, v, 0, count);
}
void YuvToAbgrRow_c(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                    std::ptrdiff_t count) {
  // The three layouts with alpha go through the table helper, while RGB32 and RGB24 use the
  // fixed-point one, so a new kernel has to be compared with the scalar row of its own layout.
  TableRowRange<AbgrLayout>(dst, y, u, v, 0, count);
}
void YuvToArgbRow_c(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                    std::ptrdiff_t count) {
  TableRowRange<ArgbLayout>(dst, y, u, v, 0, count);
}
void YuvToRgbaRow_c(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                    std::ptrdiff_t count) {
  TableRowRange<RgbaLayout>(dst, y, u, v, 0, count);
}
void YuvToRgb555Row_c(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                      std::ptrdiff_t count) {
  // The carry is local, so every row starts with a new one and no row depends on the row before
  // it. A kernel that kept it across rows would make the output depend on the order of the rows.
  RowCarry carry;
  CarryRowRange<Rgb555Format>(dst, y, u, v, 0, count, carry);
}
void YuvToRgb565Row_c(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                      std::ptrdiff_t count) {
  RowCarry carry;
  CarryRowRange<Rgb565Format>(dst, y, u, v, 0, count, carry);
}

// Defines a scalar pair as two calls of the scalar row. Both get the same u and v because one
// chroma row serves two luma rows in YV12. The suffix _c is pasted onto both arguments, so they
// are given without it.
#define LUMOCONV2_YV12_PAIR_MODEL(name, row)                                                          \
  void name##_c(uint8_t* dst0, uint8_t* dst1, const uint8_t* y0, const uint8_t* y1, const uint8_t* u, \
                const uint8_t* v, std::ptrdiff_t count) {                                             \
    row##_c(dst0, y0, u, v, count);                                                                    \
    row##_c(dst1, y1, u, v, count);                                                                    \
  }
LUMOCONV2_YV12_PAIR_MODEL(YuvToRgb32Pair, YuvToRgb32Row)
LUMOCONV2_YV12_PAIR_MODEL(YuvToRgb24Pair, YuvToRgb24Row)
LUMOCONV2_YV12_PAIR_MODEL(YuvToAbgrPair, YuvToAbgrRow)
LUMOCONV2_YV12_PAIR_MODEL(YuvToArgbPair, YuvToArgbRow)
LUMOCONV2_YV12_PAIR_MODEL(YuvToRgbaPair, YuvToRgbaRow)
LUMOCONV2_YV12_PAIR_MODEL(YuvToRgb555Pair, YuvToRgb555Row)
LUMOCONV2_YV12_PAIR_MODEL(YuvToRgb565Pair, YuvToRgb565Row)

#define LUMOCONV2_YV12_PAIR_TABLE(table, name)                                                      \
  const Yv12PairKernelTable table = {name##_c, LUMOCONV2_IMPL_SSE2(name##_sse2), LUMOCONV2_IMPL_AVX2(name##_avx2), \
                                     LUMOCONV2_IMPL_AVX512(name##_avx512), LUMOCONV2_IMPL_NEON(name##_neon)};
LUMOCONV2_YV12_PAIR_TABLE(kToRgb32Pairs, YuvToRgb32Pair)
LUMOCONV2_YV12_PAIR_TABLE(kToRgb24Pairs, YuvToRgb24Pair)
LUMOCONV2_YV12_PAIR_TABLE(kToAbgrPairs, YuvToAbgrPair)
LUMOCONV2_YV12_PAIR_TABLE(kToArgbPairs, YuvToArgbPair)
LUMOCONV2_YV12_PAIR_TABLE(kToRgbaPairs, YuvToRgbaPair)
LUMOCONV2_YV12_PAIR_TABLE(kToRgb555Pairs, YuvToRgb555Pair)
LUMOCONV2_YV12_PAIR_TABLE(kToRgb565Pairs, YuvToRgb565Pair)

const ImplTable<Yv12RowKernel> kToRgb32 = {
    YuvToRgb32Row_c,
    LUMOCONV2_IMPL_SSE2(YuvToRgb32Row_sse2),
    LUMOCONV2_IMPL_AVX2(YuvToRgb32Row_avx2),
    LUMOCONV2_IMPL_AVX512(YuvToRgb32Row_avx512),
    LUMOCONV2_IMPL_NEON(YuvToRgb32Row_neon),
};
// The entries are matched by position: scalar, SSE2, AVX2, AVX-512, NEON. The pair tables follow
// the same order.
const ImplTable<Yv12RowKernel> kToRgb24 = {
    YuvToRgb24Row_c,
    LUMOCONV2_IMPL_SSE2(YuvToRgb24Row_sse2),
    LUMOCONV2_IMPL_AVX2(YuvToRgb24Row_avx2),
    LUMOCONV2_IMPL_AVX512(YuvToRgb24Row_avx512),
    LUMOCONV2_IMPL_NEON(YuvToRgb24Row_neon),
};
const ImplTable<Yv12RowKernel> kToAbgr = {
    YuvToAbgrRow_c,
    LUMOCONV2_IMPL_SSE2(YuvToAbgrRow_sse2),
    LUMOCONV2_IMPL_AVX2(YuvToAbgrRow_avx2),
    LUMOCONV2_IMPL_AVX512(YuvToAbgrRow_avx512),
    LUMOCONV2_IMPL_NEON(YuvToAbgrRow_neon),
};
const ImplTable<Yv12RowKernel> kToArgb = {
    YuvToArgbRow_c,
    LUMOCONV2_IMPL_SSE2(YuvToArgbRow_sse2),
    LUMOCONV2_IMPL_AVX2(YuvToArgbRow_avx2),
    LUMOCONV2_IMPL_AVX512(YuvToArgbRow_avx512),
    LUMOCONV2_IMPL_NEON(YuvToArgbRow_neon),
};
const ImplTable<Yv12RowKernel> kToRgba = {
    YuvToRgbaRow_c,
    LUMOCONV2_IMPL_SSE2(YuvToRgbaRow_sse2),
    LUMOCONV2_IMPL_AVX2(YuvToRgbaRow_avx2),
    LUMOCONV2_IMPL_AVX512(YuvToRgbaRow_avx512),
    LUMOCONV2_IMPL_NEON(YuvToRgbaRow_neon),
};
const ImplTable<Yv12RowKernel> kToRgb555 = {
    YuvToRgb555Row_c,
    LUMOCONV2_IMPL_SSE2(YuvToRgb555Row_sse2),
    LUMOCONV2_IMPL_AVX2(YuvToRgb555Row_avx2),
    LUMOCONV2_IMPL_AVX512(YuvToRgb555Row_avx512),
    LUMOCONV2_IMPL_NEON(YuvToRgb555Row_neon),
};
const ImplTable<Yv12RowKernel> kToRgb565 = {
    YuvToRgb565Row_c,
    LUMOCONV2_IMPL_SSE2(YuvToRgb565Row_sse2),
    LUMOCONV2_IMPL_AVX2(YuvToRgb565Row_avx2),
    LUMOCONV2_IMPL_AVX512(YuvToRgb565Row_avx512),
    LUMOCONV2_IMPL_NEON(YuvToRgb565Row_neon),
};

namespace {

// Selects the unit the width is rounded to, and with it the minimum height that the call check
// applies.
enum class Width { k16, k2 };

// Nothing is written for a null pointer, width < 1, or height below 1 (2 for
// the multiple-of-16 functions).
// Rows go in pairs where the pair table has the implementation the row table
// would run (a pair kernel shares the chroma work of two rows).
void Convert(const Yv12RowKernelTable& kernels, const Yv12PairKernelTable& pairs, Width rounding,
             uint8_t* packed, int32_t packedStride, const uint8_t* planeY, const uint8_t* planeU,
             const uint8_t* planeV, int32_t yStride, int32_t uvStride, int32_t width, int32_t height,
             int32_t flip) {
  const bool width16 = rounding == Width::k16;
  // A rejected call returns without any signal to the caller, since the exported functions return
  // void.
  if (!Yv12CallConverts(packed, planeY, planeU, planeV, width, height, width16)) return;
  // The kernels see this count and not the caller's width, so the buffers must have room for the
  // rounded row.
  const std::ptrdiff_t count = RoundedWidth(width, width16 ? 16 : 2);
  // Read once, so that both tables are asked about the same set of implementations.
  const uint32_t active = ActiveImplementations();
  const Isa isa = ChooseIsa(kernels, active);
  // The row table decides and the pair table must agree. If rows choose AVX2 but pairs only SSE2,
  // the picture is done row by row in AVX2. Scalar skips pairing because its pair is just two row
  // calls and would share no work.
  if (isa != Isa::kScalar && ChooseIsa(pairs, active) == isa) {
    // The row kernel goes along because a pair kernel takes two rows at a time: a height of 5 is
    // two pairs and one single row.
    ForEachYv12RowPair(Implementation(pairs, isa), Implementation(kernels, isa), packed, packedStride, planeY,
                       planeU, planeV, yStride, uvStride, count, height, flip);
    return;
  }
  ForEachYv12Row(Implementation(kernels, isa), packed, packedStride, planeY, planeU, planeV, yStride, uvStride,
                 count, height, flip);
}

}  // namespace
}  // namespace lumoconv2::yuv

// The tables and the rounding are given as bare names, which the macro qualifies itself. The
// planes come as separate pointers in the order Y, U, V, although YV12 stores V before U in
// memory, so callers with a single buffer must not pass its chroma planes in storage order.
#define LUMOCONV2_DEFINE_YV12_TO_PACKED(fn, kernels, pairs, rounding)                                \
  extern "C" void fn(uint8_t* packed, int32_t packedStride, const uint8_t* planeY,                   \
                     const uint8_t* planeU, const uint8_t* planeV, int32_t yStride,                  \
                     int32_t uvStride, int32_t width, int32_t height, int32_t flip) {                \
    namespace yuv = lumoconv2::yuv;                                                                  \
    yuv::Convert(yuv::kernels, yuv::pairs, yuv::Width::rounding, packed, packedStride, planeY, planeU,    \
                 planeV, yStride, uvStride, width, height, flip);                                    \
  }

// Row tables share one type across all layouts, and so do pair tables. The compiler would
// therefore accept a row table beside another layout's pair table, and the output layout would
// then depend on the processor.
LUMOCONV2_DEFINE_YV12_TO_PACKED(YV12ToRGB32, kToRgb32, kToRgb32Pairs, k16)
LUMOCONV2_DEFINE_YV12_TO_PACKED(YV12ToRGB24, kToRgb24, kToRgb24Pairs, k16)
LUMOCONV2_DEFINE_YV12_TO_PACKED(YV12ToABGR, kToAbgr, kToAbgrPairs, k2)
LUMOCONV2_DEFINE_YV12_TO_PACKED(YV12ToARGB, kToArgb, kToArgbPairs, k2)
LUMOCONV2_DEFINE_YV12_TO_PACKED(YV12ToRGBA, kToRgba, kToRgbaPairs, k2)
LUMOCONV2_DEFINE_YV12_TO_PACKED(YV12ToRGB555, kToRgb555, kToRgb555Pairs, k2)
LUMOCONV2_DEFINE_YV12_TO_PACKED(YV12ToRGB565, kToRgb565, kToRgb565Pairs, k2)
