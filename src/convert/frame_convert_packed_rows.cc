/*
 * Scalar entry points for packed 4:2:2 rows, and the tables that list them beside the vector sets.
 * Each wrapper runs a shared Range template from macropixel 0.
 */
#include "convert/frame_convert_packed_rows.h"

namespace lumoconv2::frame {
namespace {

// Width is in pixels and may be odd: width 5 gives 3 chroma samples but writes only 5 luma bytes
// per row.
template <bool chromaFirst>
void PackedPairRow_c(uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v, const uint8_t* m0, const uint8_t* m1,
                     std::ptrdiff_t width) {
  PackedPairRange<chromaFirst>(y0, y1, u, v, m0, m1, 0, width);
}

// Count is in macropixels, so y receives 2 * count bytes even when the frame's last pixel is odd.
template <bool chromaFirst>
void UnpackRow_c(const uint8_t* m, uint8_t* y, uint8_t* u, uint8_t* v, std::size_t count) {
  UnpackRange<chromaFirst>(m, y, u, v, 0, count);
}
template <bool chromaFirst>
void PackRow_c(uint8_t* m, const uint8_t* y, const uint8_t* u, const uint8_t* v, std::size_t count) {
  PackRange<chromaFirst>(m, y, u, v, 0, count);
}

}  // namespace

extern const PackedRows kPackedRowsC = {{UnpackRow_c<false>, UnpackRow_c<true>}, {PackRow_c<false>, PackRow_c<true>}};
extern const ImplTable<const PackedRows*> kPackedRowSets = {
    &kPackedRowsC, nullptr, LUMOCONV2_IMPL_AVX2(&kPackedRowsAvx2), LUMOCONV2_IMPL_AVX512(&kPackedRowsAvx512), nullptr};

extern const PackedPairRows kPackedPairRowsC = {PackedPairRow_c<false>, PackedPairRow_c<true>};
extern const ImplTable<const PackedPairRows*> kPackedPairRowSets = {
    &kPackedPairRowsC, nullptr, LUMOCONV2_IMPL_AVX2(&kPackedPairRowsAvx2),
    LUMOCONV2_IMPL_AVX512(&kPackedPairRowsAvx512), nullptr};

}  // namespace lumoconv2::frame
