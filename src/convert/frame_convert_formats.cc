/*
 * Describes each pixel format by storage family, chroma shifts and plane count, and derives plane
 * extents from that description. Info has no failure result, so an unchecked integer needs
 * KnownFormat first.
 */
#include "convert/frame_convert_formats.h"

namespace lumoconv2::frame {

// A plain range test: it holds only while the enumerators between these two leave no gaps.
bool KnownFormat(int format) { return format >= LC2_FMT_I420 && format <= LC2_FMT_RGB555LE; }

FormatInfo Info(LC2PixelFormat format) {
  switch (format) {
    case LC2_FMT_I420:
    case LC2_FMT_YV12: return {ChromaStore::kPlanar, 1, 1, 3, 0};
    case LC2_FMT_NV12:
    case LC2_FMT_NV21: return {ChromaStore::kInterleaved, 1, 1, 2, 0};
    case LC2_FMT_I422: return {ChromaStore::kPlanar, 1, 0, 3, 0};
    case LC2_FMT_I444: return {ChromaStore::kPlanar, 0, 0, 3, 0};
    case LC2_FMT_YUY2:
    case LC2_FMT_UYVY: return {ChromaStore::kPacked, 1, 0, 1, 0};
    case LC2_FMT_GRAY8: return {ChromaStore::kNone, 0, 0, 1, 0};
    case LC2_FMT_BGR24:
    case LC2_FMT_RGB24: return {ChromaStore::kRgb, 0, 0, 1, 3};
    case LC2_FMT_BGRA:
    case LC2_FMT_RGBA:
    case LC2_FMT_ARGB:
    case LC2_FMT_ABGR: return {ChromaStore::kRgb, 0, 0, 1, 4};
    case LC2_FMT_RGB565LE:
    case LC2_FMT_RGB555LE:
    // A value outside the enum also ends up here, described as two-byte RGB.
    default: return {ChromaStore::kRgb, 0, 0, 1, 2};
  }
}

PlaneExtent PlaneSize(LC2PixelFormat format, int32_t width, int32_t height, int plane) {
  const FormatInfo f = Info(format);
  const int64_t cw = ChromaWidth(f, width), ch = ChromaHeight(f, height);
  switch (f.store) {
    // Widened before the multiply, so a large width cannot overflow 32 bits.
    case ChromaStore::kRgb: return {int64_t{width} * f.pixelBytes, height};
    // Four bytes per macropixel: width 5 rounds up to 3 macropixels, 12 bytes.
    case ChromaStore::kPacked: return {4 * cw, height};
    case ChromaStore::kInterleaved: return plane == 0 ? PlaneExtent{width, height} : PlaneExtent{2 * cw, ch};
    case ChromaStore::kPlanar: return plane == 0 ? PlaneExtent{width, height} : PlaneExtent{cw, ch};
    case ChromaStore::kNone:
    default: return {width, height};
  }
}

}  // namespace lumoconv2::frame
