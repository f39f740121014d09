// Pixel-format conversion functions: plain C functions, stateless and
// re-entrant, on caller-owned buffers. BT.601 video range throughout.
//
// Functions between a packed image and a YV12 frame share one argument list:
// the packed image (rows packedStride bytes apart; bottom-up when flip is
// non-zero), the Y, U (Cb) and V (Cr) planes (top-down; yStride between Y rows,
// uvStride between U rows and between V rows), width and an even height. Every
// row is processed over a rounded width, and each buffer row must hold it:
//   W16 = (width + 15) & ~15 for RGB24ToYV12, RGB32ToYV12, YV12ToRGB24, YV12ToRGB32
//         and the four packed 4:2:2 functions,
//   W2  = (width + 1) & ~1   for the others.
// The columns past `width` are converted and written like the rest.
// A null pointer, a non-positive size, or (W16 functions) a height below 2
// writes nothing; an odd height converts the last row paired with itself.
//
// On Windows the module exports all 21 by ordinal only (lumoconv2.def); the
// table below names every ordinal.
#ifndef LUMOCONV2_CONVERT_H
#define LUMOCONV2_CONVERT_H

#include <stdint.h>

#include "lumoconv2/export.h"

#ifdef __cplusplus
extern "C" {
#endif

// Packed RGB to YV12. Y = 16 + ((25 B + 129 G + 66 R) >> 8) per pixel; per 2 x 2
// block of sums SB, SG, SR: U = 128 + ((112 SB - 74 SG - 38 SR) >> 10),
// V = 128 + ((112 SR - 94 SG - 18 SB) >> 10), shifts rounding toward -infinity.
// 15/16-bit fields are widened by a left shift alone (a full 5-bit field is 248).
LUMOCONV2_ORDINAL_API void RGB24ToYV12(const uint8_t* packed, int32_t packedStride, uint8_t* planeY,
                               uint8_t* planeU, uint8_t* planeV, int32_t yStride, int32_t uvStride,
                               int32_t width, int32_t height, int32_t flip);   // B,G,R; W16
LUMOCONV2_ORDINAL_API void RGB32ToYV12(const uint8_t* packed, int32_t packedStride, uint8_t* planeY,
                               uint8_t* planeU, uint8_t* planeV, int32_t yStride, int32_t uvStride,
                               int32_t width, int32_t height, int32_t flip);   // B,G,R,A; W16
LUMOCONV2_ORDINAL_API void ABGRToYV12(const uint8_t* packed, int32_t packedStride, uint8_t* planeY,
                              uint8_t* planeU, uint8_t* planeV, int32_t yStride, int32_t uvStride,
                              int32_t width, int32_t height, int32_t flip);    // A,B,G,R; W2
LUMOCONV2_ORDINAL_API void ARGBToYV12(const uint8_t* packed, int32_t packedStride, uint8_t* planeY,
                              uint8_t* planeU, uint8_t* planeV, int32_t yStride, int32_t uvStride,
                              int32_t width, int32_t height, int32_t flip);    // A,R,G,B; W2
LUMOCONV2_ORDINAL_API void RGBAToYV12(const uint8_t* packed, int32_t packedStride, uint8_t* planeY,
                              uint8_t* planeU, uint8_t* planeV, int32_t yStride, int32_t uvStride,
                              int32_t width, int32_t height, int32_t flip);    // R,G,B,A; W2
LUMOCONV2_ORDINAL_API void RGB555ToYV12(const uint8_t* packed, int32_t packedStride, uint8_t* planeY,
                                uint8_t* planeU, uint8_t* planeV, int32_t yStride, int32_t uvStride,
                                int32_t width, int32_t height, int32_t flip);  // LE words; W2
LUMOCONV2_ORDINAL_API void RGB565ToYV12(const uint8_t* packed, int32_t packedStride, uint8_t* planeY,
                                uint8_t* planeU, uint8_t* planeV, int32_t yStride, int32_t uvStride,
                                int32_t width, int32_t height, int32_t flip);  // LE words; W2

// YV12 to packed RGB (here `packed` is the destination). Yc = Y - 16,
// Uc = U - 128, Vc = V - 128; shifts round toward -infinity, results clamp to 0..255.
// RGB32, RGB24 (W16), six fractional bits:
//   R = (74 Yc + 102 Vc) >> 6, G = (74 Yc - 25 Uc - 52 Vc) >> 6, B = (74 Yc + 129 Uc) >> 6.
// The others (W2), thirteen bits: R = (9535 Yc + 13074 Vc) >> 13,
//   G = (9535 Yc - 3203 Uc - 6660 Vc) >> 13, B = (9535 Yc + 16531 Uc) >> 13;
// RGB555/RGB565 add a per-row error carry (low three bits of the previous
// pixel's unclamped sum, per channel, restarting at every row) before packing.
// With an odd height the last row uses chroma row height / 2, so the U and V
// planes of these and the 4:2:2 functions need (height + 1) / 2 rows.
LUMOCONV2_ORDINAL_API void YV12ToRGB32(uint8_t* packed, int32_t packedStride, const uint8_t* planeY,
                               const uint8_t* planeU, const uint8_t* planeV, int32_t yStride,
                               int32_t uvStride, int32_t width, int32_t height, int32_t flip);  // B,G,R,0
LUMOCONV2_ORDINAL_API void YV12ToRGB24(uint8_t* packed, int32_t packedStride, const uint8_t* planeY,
                               const uint8_t* planeU, const uint8_t* planeV, int32_t yStride,
                               int32_t uvStride, int32_t width, int32_t height, int32_t flip);  // B,G,R
LUMOCONV2_ORDINAL_API void YV12ToABGR(uint8_t* packed, int32_t packedStride, const uint8_t* planeY,
                              const uint8_t* planeU, const uint8_t* planeV, int32_t yStride,
                              int32_t uvStride, int32_t width, int32_t height, int32_t flip);   // 255,B,G,R
LUMOCONV2_ORDINAL_API void YV12ToARGB(uint8_t* packed, int32_t packedStride, const uint8_t* planeY,
                              const uint8_t* planeU, const uint8_t* planeV, int32_t yStride,
                              int32_t uvStride, int32_t width, int32_t height, int32_t flip);   // 255,R,G,B
LUMOCONV2_ORDINAL_API void YV12ToRGBA(uint8_t* packed, int32_t packedStride, const uint8_t* planeY,
                              const uint8_t* planeU, const uint8_t* planeV, int32_t yStride,
                              int32_t uvStride, int32_t width, int32_t height, int32_t flip);   // R,G,B,255
LUMOCONV2_ORDINAL_API void YV12ToRGB555(uint8_t* packed, int32_t packedStride, const uint8_t* planeY,
                                const uint8_t* planeU, const uint8_t* planeV, int32_t yStride,
                                int32_t uvStride, int32_t width, int32_t height, int32_t flip);  // LE words
LUMOCONV2_ORDINAL_API void YV12ToRGB565(uint8_t* packed, int32_t packedStride, const uint8_t* planeY,
                                const uint8_t* planeU, const uint8_t* planeV, int32_t yStride,
                                int32_t uvStride, int32_t width, int32_t height, int32_t flip);  // LE words

// Packed 4:2:2 <-> YV12 (W16). To YV12: luma copied, the chroma of the two rows
// of a pair averaged, (a + b + 1) >> 1. From YV12: luma copied, chroma repeated
// on both rows of its pair.
LUMOCONV2_ORDINAL_API void YUY2ToYV12(const uint8_t* packed, int32_t packedStride, uint8_t* planeY,
                              uint8_t* planeU, uint8_t* planeV, int32_t yStride, int32_t uvStride,
                              int32_t width, int32_t height, int32_t flip);    // Y0,U,Y1,V
LUMOCONV2_ORDINAL_API void UYVYToYV12(const uint8_t* packed, int32_t packedStride, uint8_t* planeY,
                              uint8_t* planeU, uint8_t* planeV, int32_t yStride, int32_t uvStride,
                              int32_t width, int32_t height, int32_t flip);    // U,Y0,V,Y1
LUMOCONV2_ORDINAL_API void YV12ToYUY2(uint8_t* packed, int32_t packedStride, const uint8_t* planeY,
                              const uint8_t* planeU, const uint8_t* planeV, int32_t yStride,
                              int32_t uvStride, int32_t width, int32_t height, int32_t flip);
LUMOCONV2_ORDINAL_API void YV12ToUYVY(uint8_t* packed, int32_t packedStride, const uint8_t* planeY,
                              const uint8_t* planeU, const uint8_t* planeV, int32_t yStride,
                              int32_t uvStride, int32_t width, int32_t height, int32_t flip);

// Packed RGB to RGB32 (B, G, R, A bytes), rows without gaps. The 15/16-bit ones
// convert one run of width * height words and write A = 0; RGB24ToRGB32 writes
// A = 255 and, with flip, fills destination row n from source row height-1-n.
LUMOCONV2_ORDINAL_API void RGB555ToRGB32(const uint16_t* src, uint8_t* dst, int32_t width, int32_t height);
LUMOCONV2_ORDINAL_API void RGB565ToRGB32(const uint16_t* src, uint8_t* dst, int32_t width, int32_t height);
LUMOCONV2_ORDINAL_API void RGB24ToRGB32(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height,
                                int32_t flip);

#ifdef __cplusplus
}  // extern "C"

namespace lumoconv2 {

// Export ordinal of each conversion function (the module definition's table).
struct ConversionOrdinal {
  int ordinal;
  const char* name;
};

inline constexpr ConversionOrdinal kConversionOrdinals[] = {
    {101, "RGB555ToRGB32"}, {102, "RGB565ToRGB32"}, {103, "RGB24ToRGB32"},
    {104, "UYVYToYV12"},    {105, "YUY2ToYV12"},    {106, "ARGBToYV12"},
    {107, "RGBAToYV12"},    {108, "ABGRToYV12"},    {109, "RGB555ToYV12"},
    {110, "RGB565ToYV12"},  {111, "RGB32ToYV12"},   {112, "RGB24ToYV12"},
    {113, "YV12ToUYVY"},    {114, "YV12ToYUY2"},    {115, "YV12ToARGB"},
    {116, "YV12ToRGBA"},    {117, "YV12ToABGR"},    {118, "YV12ToRGB555"},
    {119, "YV12ToRGB565"},  {120, "YV12ToRGB32"},   {121, "YV12ToRGB24"},
};

}  // namespace lumoconv2
#endif  // __cplusplus

#endif
