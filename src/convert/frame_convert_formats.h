// Pixel formats of LC2ConvertFrame: which family each belongs to, how its
// chroma is laid out, and the exact byte extent of every plane.
#ifndef LUMOCONV2_CONVERT_FRAME_CONVERT_FORMATS_H
#define LUMOCONV2_CONVERT_FRAME_CONVERT_FORMATS_H

#include <cstddef>
#include <cstdint>

#include "lumoconv2/frame_convert.h"

namespace lumoconv2::frame {

enum class ChromaStore {
  kNone,         // GRAY8: luma only
  kPlanar,       // separate U and V planes (YV12: V plane first)
  kInterleaved,  // one plane of U,V (NV12) or V,U (NV21) pairs
  kPacked,       // YUY2 / UYVY: luma and chroma in one plane
  kRgb,          // not a YUV format
};

struct FormatInfo {
  ChromaStore store;
  int shiftX, shiftY;  // chroma subsampling: 4:2:0 (1, 1), 4:2:2 (1, 0), 4:4:4 (0, 0)
  int planes;
  int pixelBytes;      // RGB formats: bytes per pixel
};

bool KnownFormat(int format);
FormatInfo Info(LC2PixelFormat format);
inline bool IsRgb(LC2PixelFormat f) { return Info(f).store == ChromaStore::kRgb; }

struct PlaneExtent {
  int64_t rowBytes, rows;
};
// Bytes of one row and number of rows of plane i of a width x height frame.
PlaneExtent PlaneSize(LC2PixelFormat format, int32_t width, int32_t height, int plane);

// Chroma sample counts per row and per column.
inline int32_t ChromaWidth(const FormatInfo& f, int32_t w) { return (w + (1 << f.shiftX) - 1) >> f.shiftX; }
inline int32_t ChromaHeight(const FormatInfo& f, int32_t h) { return (h + (1 << f.shiftY) - 1) >> f.shiftY; }

// Row r of plane i.
template <class T>
inline T* Row(T* base, std::ptrdiff_t stride, int64_t r) {
  return base + static_cast<std::ptrdiff_t>(r) * stride;
}

}  // namespace lumoconv2::frame

#endif
