// Pencil-sketch looks (FT_ColorSketch, FT_GraySketch): a grey image dodged by
// its own box-blurred negative, then tone curves and two paper textures.
//
// Both kernels use fitted slot 2 as the one-byte negative plane and slot 3 as
// the blur's work area; they read the frame twice and write it once, so the
// incoming pixels need no copy. The SSE and SSE2 variants give the plain bytes
// except that they set alpha to 255.
#ifndef LUMOCONV2_ENGINE_SKETCH_H
#define LUMOCONV2_ENGINE_SKETCH_H

#include <cstddef>
#include <cstdint>

#include "common/impl_table.h"
#include "common/isa_namespace.h"
#include "engine/reciprocal_table.h"
#include "lumoconv2/types.h"
#include "primitives/pixel_ops.h"

namespace lumoconv2 {

constexpr int kColorSketchBox = 49;
constexpr int kGraySketchBox = 29;

extern const uint8_t kColorSketchFirstCurve[256];
extern const uint8_t kColorSketchSecondBlue[256];
extern const uint8_t kColorSketchSecondGreen[256];
extern const uint8_t kColorSketchSecondRed[256];
extern const uint8_t kGraySketchCurve[256];

LUMOCONV2_ISA_BEGIN
// Colour dodge of c by the blurred negative b: 255 for b = 255, else
// (T[255 - b] * c) >> 8 limited to 255 (about c * 255 / (255 - b)).
inline int Dodge(int c, int b) {
  if (b == 255) return 255;
  const int v = (ReciprocalTable()[255 - b] * c) >> 8;
  return v > 255 ? 255 : v;
}

// Finishing steps of one pixel, `blurred` its byte of the blurred negative;
// a and m point at the pixel of mask 0 and mask 1. Alpha is not touched.
inline void ColorSketchPixel(uint8_t* p, int blurred, const uint8_t* a, const uint8_t* m) {
  static const uint8_t* const second[3] = {kColorSketchSecondBlue, kColorSketchSecondGreen,
                                           kColorSketchSecondRed};
  const int grey = GreyLevelOf(p);
  const int in[3] = {Dodge(p[0], blurred), grey, grey};
  for (int k = 0; k < 3; ++k) {
    int v = kColorSketchFirstCurve[in[k]];
    v = (p[k] * 113 + v * 15) >> 7;
    if (v > 255) v = 255;
    v = second[k][(v * a[k]) >> 8];
    v = ((255 - m[k]) * v + m[k] * m[k]) >> 8;
    p[k] = static_cast<uint8_t>(v > 255 ? 255 : v);
  }
}

// a and m are the blue bytes of mask 0 and mask 1. Alpha is not touched.
inline void GraySketchPixel(uint8_t* p, int blurred, int a, int m) {
  int v = kGraySketchCurve[Dodge(GreyLevelOf(p), blurred)];
  v = ((((a * v) >> 8) * 50) + v * 78) >> 7;
  const int s = 255 - (((255 - m) * (255 - v)) >> 8);
  v = (s * 80 + v * 48) >> 7;
  const uint8_t out = static_cast<uint8_t>(v > 255 ? 255 : v);
  p[0] = p[1] = p[2] = out;
}
LUMOCONV2_ISA_END

// Pair tables for the vector passes, indexed by blurred * 256 + c (65536 bytes
// and 4 of padding, built once): curve[Dodge(c, blurred)] of the grey look and first
// curve[Dodge(c, blurred)] of the colour look.
const uint8_t* GraySketchDodgeCurve();
const uint8_t* ColorSketchDodgeFirstCurve();
// The colour look's second curves as words at their byte position: blue,
// green << 8, red << 16.
struct SketchCurveWords {
  uint32_t channel[3][256];
};
const SketchCurveWords& ColorSketchSecondWords();

// Variant kernels (FilterKernel): masks[0], masks[1] textures, masks[2], masks[3] scratch.
void ColorSketchVariantPlain(unsigned char* frame, int width, int height, unsigned char** masks);
void ColorSketchVariantSse(unsigned char* frame, int width, int height, unsigned char** masks);
void ColorSketchVariantSse2(unsigned char* frame, int width, int height, unsigned char** masks);
void GraySketchVariantPlain(unsigned char* frame, int width, int height, unsigned char** masks);
void GraySketchVariantSse(unsigned char* frame, int width, int height, unsigned char** masks);
void GraySketchVariantSse2(unsigned char* frame, int width, int height, unsigned char** masks);

// Passes of the kernels, per implementation. The negative plane: plane[i] =
// 255 - grey of pixel i. The finish passes apply the pixel steps above to
// `count` pixels and, when `opaque`, set alpha to 255. The AVX2 and AVX-512 passes also
// prefetch the inputs `count` pixels further on (the next row, run per row).
void SketchNegative_c(const uint8_t* frame, uint8_t* plane, std::size_t count);
void SketchNegative_sse2(const uint8_t* frame, uint8_t* plane, std::size_t count);
void SketchNegative_avx2(const uint8_t* frame, uint8_t* plane, std::size_t count);
void SketchNegative_avx512(const uint8_t* frame, uint8_t* plane, std::size_t count);
void SketchNegative_neon(const uint8_t* frame, uint8_t* plane, std::size_t count);
void ColorSketchFinish_c(uint8_t* frame, const uint8_t* plane, const uint8_t* mask0, const uint8_t* mask1,
                         std::size_t count, bool opaque);
void ColorSketchFinish_sse2(uint8_t* frame, const uint8_t* plane, const uint8_t* mask0, const uint8_t* mask1,
                            std::size_t count, bool opaque);
void ColorSketchFinish_avx2(uint8_t* frame, const uint8_t* plane, const uint8_t* mask0, const uint8_t* mask1,
                            std::size_t count, bool opaque);
void ColorSketchFinish_avx512(uint8_t* frame, const uint8_t* plane, const uint8_t* mask0, const uint8_t* mask1,
                              std::size_t count, bool opaque);
void ColorSketchFinish_neon(uint8_t* frame, const uint8_t* plane, const uint8_t* mask0, const uint8_t* mask1,
                            std::size_t count, bool opaque);
void GraySketchFinish_c(uint8_t* frame, const uint8_t* plane, const uint8_t* mask0, const uint8_t* mask1,
                        std::size_t count, bool opaque);
void GraySketchFinish_sse2(uint8_t* frame, const uint8_t* plane, const uint8_t* mask0, const uint8_t* mask1,
                           std::size_t count, bool opaque);
void GraySketchFinish_avx2(uint8_t* frame, const uint8_t* plane, const uint8_t* mask0, const uint8_t* mask1,
                           std::size_t count, bool opaque);
void GraySketchFinish_avx512(uint8_t* frame, const uint8_t* plane, const uint8_t* mask0, const uint8_t* mask1,
                             std::size_t count, bool opaque);
void GraySketchFinish_neon(uint8_t* frame, const uint8_t* plane, const uint8_t* mask0, const uint8_t* mask1,
                           std::size_t count, bool opaque);

using SketchNegativeFn = void (*)(const uint8_t* frame, uint8_t* plane, std::size_t count);
using SketchFinishFn = void (*)(uint8_t* frame, const uint8_t* plane, const uint8_t* mask0, const uint8_t* mask1,
                                std::size_t count, bool opaque);
extern const ImplTable<SketchNegativeFn> kSketchNegativeImpls;
extern const ImplTable<SketchFinishFn> kColorSketchFinishImpls, kGraySketchFinishImpls;

}  // namespace lumoconv2

#endif
