// Row access to the YUV formats of LC2ConvertFrame: where a row's luma and
// chroma are, unpacked into scratch rows only where the format interleaves
// them differently from what the kernels take.
#ifndef LUMOCONV2_CONVERT_FRAME_CONVERT_PLANES_H
#define LUMOCONV2_CONVERT_FRAME_CONVERT_PLANES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/impl_table.h"
#include "common/isa_namespace.h"
#include "convert/frame_convert_formats.h"
#include "convert/frame_convert_packed_rows.h"
#include "convert/frame_convert_yuv_to_rgb.h"

namespace lumoconv2::frame {

LUMOCONV2_ISA_BEGIN

// a0 b0 a1 b1 ... from a and b, and back.
inline void InterleaveRange(uint8_t* pairs, const uint8_t* a, const uint8_t* b, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    pairs[2 * i] = a[i];
    pairs[2 * i + 1] = b[i];
  }
}
inline void DeinterleaveRange(const uint8_t* pairs, uint8_t* a, uint8_t* b, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    a[i] = pairs[2 * i];
    b[i] = pairs[2 * i + 1];
  }
}

LUMOCONV2_ISA_END

// The loops above, and their AVX2 build (the compiler vectorises both).
struct ChromaPairRows {
  void (*interleave)(uint8_t* pairs, const uint8_t* a, const uint8_t* b, std::size_t count);
  void (*deinterleave)(const uint8_t* pairs, uint8_t* a, uint8_t* b, std::size_t count);
};
extern const ChromaPairRows kChromaPairRowsC, kChromaPairRowsAvx2;
extern const ImplTable<const ChromaPairRows*> kChromaPairRowSets;

// Rows [first, end) of a plane, rowBytes each, copied between frames; one
// block move where both planes' rows follow one another without gaps.
void CopyPlaneRows(uint8_t* dst, std::ptrdiff_t dstStride, const uint8_t* src, std::ptrdiff_t srcStride,
                   std::size_t rowBytes, int64_t first, int64_t end);

// Luma and chroma of one row. Chroma covers ceil(w/2) samples (form
// kHalfPlanar or kHalfPaired) or w samples (kFull).
struct YuvRow {
  const uint8_t* y;
  const uint8_t* u;
  const uint8_t* v;
  ChromaForm form;
};

// Reads rows of a YUV frame (GRAY8: neutral chroma).
class YuvReader {
 public:
  explicit YuvReader(const LC2Frame& f);
  YuvRow Row(int32_t r);

 private:
  LC2Frame f_;
  FormatInfo info_;
  const PackedRows& packedRows_;
  std::vector<uint8_t> y_, u_, v_;  // packed formats; neutral chroma for GRAY8
};

// Writes rows of a YUV frame. Luma() and Chroma() give where to put the row's
// samples (the plane itself or scratch); Commit() moves scratch into place.
// Chroma rows hold ceil(w/2) samples (w for 4:4:4); rows of 4:2:0 chroma are
// written at even r only.
class YuvWriter {
 public:
  explicit YuvWriter(const LC2Frame& f);
  uint8_t* Luma(int32_t r);
  // False for GRAY8.
  bool Chroma(int32_t r, uint8_t** u, uint8_t** v);
  void Commit(int32_t r);

 private:
  LC2Frame f_;
  FormatInfo info_;
  const ChromaPairRows& pairRows_;
  const PackedRows& packedRows_;
  std::vector<uint8_t> y_, u_, v_;
};

// Chroma planes in U, V order (YV12 and NV21 store V first).
bool ChromaSwapped(LC2PixelFormat f);


}  // namespace lumoconv2::frame

#endif
