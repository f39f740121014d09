// Packed 4:2:2 <-> YV12: scalar models, dispatch and the four exported functions.
#include "convert/packed422.h"

#include "convert/convert_common.h"
#include "lumoconv2/convert.h"

namespace lumoconv2::yuv {

// Converts between packed 4:2:2 pixels and separate Y, U and V planes, in both directions and for
// two byte orders. An exported function picks the kernel table for its format and passes it to
// ToPlanar or ToPacked, which check the arguments, choose one kernel from the table and run it
// over the image. Unpacking works on two rows at a time because both feed one chroma row, while
// packing works on one row at a time. The scalar kernels are thin wrappers that turn a pixel count
// into a range of pixel pairs over the shared templates.
void Yuy2ToYv12RowPair_c(const uint8_t* upper, const uint8_t* lower, uint8_t* y0, uint8_t* y1,
                         uint8_t* u, uint8_t* v, std::ptrdiff_t count) {
  PackedToPlanarRange<Yuy2Layout>(upper, lower, y0, y1, u, v, 0, count / 2);
}
void UyvyToYv12RowPair_c(const uint8_t* upper, const uint8_t* lower, uint8_t* y0, uint8_t* y1,
                         uint8_t* u, uint8_t* v, std::ptrdiff_t count) {
  PackedToPlanarRange<UyvyLayout>(upper, lower, y0, y1, u, v, 0, count / 2);
}
// Halving count gives the pixel pairs: 16 pixels become pairs 0 to 7, taking 16 Y, 8 U and 8 V
// bytes and writing 32 packed bytes. An odd count would drop its last pixel.
void Yv12ToYuy2Row_c(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                     std::ptrdiff_t count) {
  PlanarToPackedRange<Yuy2Layout>(dst, y, u, v, 0, count / 2);
}
void Yv12ToUyvyRow_c(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                     std::ptrdiff_t count) {
  PlanarToPackedRange<UyvyLayout>(dst, y, u, v, 0, count / 2);
}

// Entries are positional: scalar, SSE2, AVX2, AVX-512, NEON. They all share one function type, so
// the compiler would not notice two swapped entries. The extern declaration in packed422.h gives
// this const table external linkage.
const ImplTable<PackedToPlanarKernel> kYuy2ToYv12 = {
    Yuy2ToYv12RowPair_c,
    LUMOCONV2_IMPL_SSE2(Yuy2ToYv12RowPair_sse2),
    LUMOCONV2_IMPL_AVX2(Yuy2ToYv12RowPair_avx2),
    LUMOCONV2_IMPL_AVX512(Yuy2ToYv12RowPair_avx512),
    LUMOCONV2_IMPL_NEON(Yuy2ToYv12RowPair_neon),
};
const ImplTable<PackedToPlanarKernel> kUyvyToYv12 = {
    UyvyToYv12RowPair_c,
    LUMOCONV2_IMPL_SSE2(UyvyToYv12RowPair_sse2),
    LUMOCONV2_IMPL_AVX2(UyvyToYv12RowPair_avx2),
    LUMOCONV2_IMPL_AVX512(UyvyToYv12RowPair_avx512),
    LUMOCONV2_IMPL_NEON(UyvyToYv12RowPair_neon),
};
// The header declares this table as Yv12RowKernelTable, so that alias and the type written here
// must stay the same.
const ImplTable<Yv12RowKernel> kYv12ToYuy2 = {
    Yv12ToYuy2Row_c,
    LUMOCONV2_IMPL_SSE2(Yv12ToYuy2Row_sse2),
    LUMOCONV2_IMPL_AVX2(Yv12ToYuy2Row_avx2),
    LUMOCONV2_IMPL_AVX512(Yv12ToYuy2Row_avx512),
    LUMOCONV2_IMPL_NEON(Yv12ToYuy2Row_neon),
};
const ImplTable<Yv12RowKernel> kYv12ToUyvy = {
    Yv12ToUyvyRow_c,
    LUMOCONV2_IMPL_SSE2(Yv12ToUyvyRow_sse2),
    LUMOCONV2_IMPL_AVX2(Yv12ToUyvyRow_avx2),
    LUMOCONV2_IMPL_AVX512(Yv12ToUyvyRow_avx512),
    LUMOCONV2_IMPL_NEON(Yv12ToUyvyRow_neon),
};

namespace {

// Nothing is written for a null pointer, width < 1 or height < 2. An odd last
// row is its own pair partner (its chroma passes through unchanged).
void ToPlanar(const ImplTable<PackedToPlanarKernel>& kernels, const uint8_t* packed, int32_t packedStride,
              uint8_t* planeY, uint8_t* planeU, uint8_t* planeV, int32_t yStride, int32_t uvStride,
              int32_t width, int32_t height, int32_t flip) {
  if (!Yv12CallConverts(packed, planeY, planeU, planeV, width, height, true)) return;
  const PackedToPlanarKernel kernel = Choose(kernels);
  // The SIMD kernels rely on this rounding: the AVX-512 partial step expects a multiple of 16
  // pixels.
  const std::ptrdiff_t count = RoundedWidth(width, 16);
  // The lambda adds the rounded count to the six row pointers of each pair, whereas the walk
  // itself receives the caller's width.
  ForEachRowPair(packed, packedStride, planeY, planeU, planeV, yStride, uvStride, width, height, flip,
                 [&](const uint8_t* upper, const uint8_t* lower, uint8_t* y0, uint8_t* y1,
                     uint8_t* u, uint8_t* v) { kernel(upper, lower, y0, y1, u, v, count); });
}

// Needs no lambda, since the row walk takes the chosen kernel and the rounded width directly.
void ToPacked(const Yv12RowKernelTable& kernels, uint8_t* packed, int32_t packedStride,
              const uint8_t* planeY, const uint8_t* planeU, const uint8_t* planeV, int32_t yStride,
              int32_t uvStride, int32_t width, int32_t height, int32_t flip) {
  if (!Yv12CallConverts(packed, planeY, planeU, planeV, width, height, true)) return;
  ForEachYv12Row(Choose(kernels), packed, packedStride, planeY, planeU, planeV,
                 yStride, uvStride, RoundedWidth(width, 16), height, flip);
}

}  // namespace
}  // namespace lumoconv2::yuv

namespace yuv = lumoconv2::yuv;

// C linkage keeps the exported name unmangled. U comes before V in the arguments, whatever order
// the planes have in memory.
extern "C" void YUY2ToYV12(const uint8_t* packed, int32_t packedStride, uint8_t* planeY,
                           uint8_t* planeU, uint8_t* planeV, int32_t yStride, int32_t uvStride,
                           int32_t width, int32_t height, int32_t flip) {
  yuv::ToPlanar(yuv::kYuy2ToYv12, packed, packedStride, planeY, planeU, planeV,
                yStride, uvStride, width, height, flip);
}
extern "C" void UYVYToYV12(const uint8_t* packed, int32_t packedStride, uint8_t* planeY,
                           uint8_t* planeU, uint8_t* planeV, int32_t yStride, int32_t uvStride,
                           int32_t width, int32_t height, int32_t flip) {
  yuv::ToPlanar(yuv::kUyvyToYv12, packed, packedStride, planeY, planeU, planeV,
                yStride, uvStride, width, height, flip);
}
// The destination comes first here too, so the packed buffer leads the arguments in both
// directions.
extern "C" void YV12ToYUY2(uint8_t* packed, int32_t packedStride, const uint8_t* planeY,
                           const uint8_t* planeU, const uint8_t* planeV, int32_t yStride,
                           int32_t uvStride, int32_t width, int32_t height, int32_t flip) {
  yuv::ToPacked(yuv::kYv12ToYuy2, packed, packedStride, planeY, planeU, planeV,
                yStride, uvStride, width, height, flip);
}
extern "C" void YV12ToUYVY(uint8_t* packed, int32_t packedStride, const uint8_t* planeY,
                           const uint8_t* planeU, const uint8_t* planeV, int32_t yStride,
                           int32_t uvStride, int32_t width, int32_t height, int32_t flip) {
  yuv::ToPacked(yuv::kYv12ToUyvy, packed, packedStride, planeY, planeU, planeV,
                yStride, uvStride, width, height, flip);
}
