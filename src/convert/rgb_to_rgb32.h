// Packed RGB (15-, 16-, 24-bit) to RGB32: per-pixel formulas and the run
// kernels of every implementation.
#ifndef LUMOCONV2_CONVERT_RGB_TO_RGB32_H
#define LUMOCONV2_CONVERT_RGB_TO_RGB32_H

#include <cstdint>

#include "common/isa_namespace.h"
#include "convert/rgb_to_yv12.h"

namespace lumoconv2 {

// Run kernel: converts pixels 0 .. n-1 of src into n RGB32 pixels at dst.
// Vector kernels convert whole vector steps only and return how many they did.
using RgbToRgb32RunFn = int64_t (*)(const uint8_t* src, uint8_t* dst, int64_t n);

LUMOCONV2_ISA_BEGIN
// 15/16-bit words (little-endian bytes): B, G, R widened by the shift alone, A = 0.
template <int GreenBits>
int64_t WordToRgb32Run_c(const uint8_t* src, uint8_t* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    const Bgr c = WordLayout<GreenBits>::Read(src + 2 * i);
    uint8_t* d = dst + 4 * i;
    d[0] = static_cast<uint8_t>(c.b);
    d[1] = static_cast<uint8_t>(c.g);
    d[2] = static_cast<uint8_t>(c.r);
    d[3] = 0;
  }
  return n;
}

// B, G, R bytes copied in order, A = 255.
inline int64_t Rgb24ToRgb32Run_c(const uint8_t* src, uint8_t* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    dst[4 * i] = src[3 * i];
    dst[4 * i + 1] = src[3 * i + 1];
    dst[4 * i + 2] = src[3 * i + 2];
    dst[4 * i + 3] = 255;
  }
  return n;
}
LUMOCONV2_ISA_END

// Vector run kernels (x86 and aarch64 builds).
int64_t Rgb555ToRgb32Run_sse2(const uint8_t* src, uint8_t* dst, int64_t n);
int64_t Rgb565ToRgb32Run_sse2(const uint8_t* src, uint8_t* dst, int64_t n);
int64_t Rgb24ToRgb32Run_sse2(const uint8_t* src, uint8_t* dst, int64_t n);
int64_t Rgb555ToRgb32Run_avx2(const uint8_t* src, uint8_t* dst, int64_t n);
int64_t Rgb565ToRgb32Run_avx2(const uint8_t* src, uint8_t* dst, int64_t n);
int64_t Rgb24ToRgb32Run_avx2(const uint8_t* src, uint8_t* dst, int64_t n);
int64_t Rgb555ToRgb32Run_neon(const uint8_t* src, uint8_t* dst, int64_t n);
int64_t Rgb565ToRgb32Run_neon(const uint8_t* src, uint8_t* dst, int64_t n);
int64_t Rgb24ToRgb32Run_neon(const uint8_t* src, uint8_t* dst, int64_t n);
int64_t Rgb555ToRgb32Run_avx512(const uint8_t* src, uint8_t* dst, int64_t n);
int64_t Rgb565ToRgb32Run_avx512(const uint8_t* src, uint8_t* dst, int64_t n);
int64_t Rgb24ToRgb32Run_avx512(const uint8_t* src, uint8_t* dst, int64_t n);

// One table per conversion, in rgb_to_rgb32.cc.
extern const ImplTable<RgbToRgb32RunFn> kRgb555ToRgb32Impls, kRgb565ToRgb32Impls, kRgb24ToRgb32Impls;

}  // namespace lumoconv2

#endif
