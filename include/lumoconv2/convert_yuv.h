// YV12 -> packed RGB and packed 4:2:2 <-> YV12 conversions (BT.601 video range).
#ifndef LUMOCONV2_CONVERT_YUV_H
#define LUMOCONV2_CONVERT_YUV_H

#include <cstdint>

#include "lumoconv2/export.h"

extern "C" {

// YV12 -> packed. `packed` is the destination (rows packedStride apart, written
// bottom-up when flip != 0); U and V share uvStride. Processed width: multiple of
// 16 for RGB32/RGB24 (fourth byte 0), even for the others (fourth byte 255).
LUMOCONV2_API void YV12ToRGB32(uint8_t* packed, int32_t packedStride, const uint8_t* planeY,
                               const uint8_t* planeU, const uint8_t* planeV, int32_t yStride,
                               int32_t uvStride, int32_t width, int32_t height, int32_t flip);
LUMOCONV2_API void YV12ToRGB24(uint8_t* packed, int32_t packedStride, const uint8_t* planeY,
                               const uint8_t* planeU, const uint8_t* planeV, int32_t yStride,
                               int32_t uvStride, int32_t width, int32_t height, int32_t flip);
LUMOCONV2_API void YV12ToABGR(uint8_t* packed, int32_t packedStride, const uint8_t* planeY,
                              const uint8_t* planeU, const uint8_t* planeV, int32_t yStride,
                              int32_t uvStride, int32_t width, int32_t height, int32_t flip);
LUMOCONV2_API void YV12ToARGB(uint8_t* packed, int32_t packedStride, const uint8_t* planeY,
                              const uint8_t* planeU, const uint8_t* planeV, int32_t yStride,
                              int32_t uvStride, int32_t width, int32_t height, int32_t flip);
LUMOCONV2_API void YV12ToRGBA(uint8_t* packed, int32_t packedStride, const uint8_t* planeY,
                              const uint8_t* planeU, const uint8_t* planeV, int32_t yStride,
                              int32_t uvStride, int32_t width, int32_t height, int32_t flip);
LUMOCONV2_API void YV12ToRGB555(uint8_t* packed, int32_t packedStride, const uint8_t* planeY,
                                const uint8_t* planeU, const uint8_t* planeV, int32_t yStride,
                                int32_t uvStride, int32_t width, int32_t height, int32_t flip);
LUMOCONV2_API void YV12ToRGB565(uint8_t* packed, int32_t packedStride, const uint8_t* planeY,
                                const uint8_t* planeU, const uint8_t* planeV, int32_t yStride,
                                int32_t uvStride, int32_t width, int32_t height, int32_t flip);

// Packed 4:2:2 <-> YV12, processed width a multiple of 16. To YV12: chroma of
// the two rows of a pair averaged, (a + b + 1) >> 1. From YV12: chroma repeated.
LUMOCONV2_API void YUY2ToYV12(const uint8_t* packed, int32_t packedStride, uint8_t* planeY,
                              uint8_t* planeU, uint8_t* planeV, int32_t yStride, int32_t uvStride,
                              int32_t width, int32_t height, int32_t flip);
LUMOCONV2_API void UYVYToYV12(const uint8_t* packed, int32_t packedStride, uint8_t* planeY,
                              uint8_t* planeU, uint8_t* planeV, int32_t yStride, int32_t uvStride,
                              int32_t width, int32_t height, int32_t flip);
LUMOCONV2_API void YV12ToYUY2(uint8_t* packed, int32_t packedStride, const uint8_t* planeY,
                              const uint8_t* planeU, const uint8_t* planeV, int32_t yStride,
                              int32_t uvStride, int32_t width, int32_t height, int32_t flip);
LUMOCONV2_API void YV12ToUYVY(uint8_t* packed, int32_t packedStride, const uint8_t* planeY,
                              const uint8_t* planeU, const uint8_t* planeV, int32_t yStride,
                              int32_t uvStride, int32_t width, int32_t height, int32_t flip);

}  // extern "C"

#endif
