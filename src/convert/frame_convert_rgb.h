// RGB pixel layouts of LC2ConvertFrame and the row conversions between any of
// them and 4-byte B,G,R,A pixels (the form the YUV kernels read and write when
// a layout has no kernel of its own).
#ifndef LUMOCONV2_CONVERT_FRAME_CONVERT_RGB_H
#define LUMOCONV2_CONVERT_FRAME_CONVERT_RGB_H

#include <cstddef>
#include <cstdint>

#include "common/impl_table.h"
#include "common/isa_namespace.h"
#include "lumoconv2/frame_convert.h"

namespace lumoconv2::frame {

// Byte offsets of R, G, B and alpha (-1: none) in a pixel of kBytes bytes.
template <int bytes, int r, int g, int b, int a>
struct ByteLayout {
  static constexpr int kBytes = bytes, kR = r, kG = g, kB = b, kA = a;
};
using BgraLayout = ByteLayout<4, 2, 1, 0, 3>;
using RgbaLayout = ByteLayout<4, 0, 1, 2, 3>;
using ArgbLayout = ByteLayout<4, 1, 2, 3, 0>;
using AbgrLayout = ByteLayout<4, 3, 2, 1, 0>;
using Bgr24Layout = ByteLayout<3, 2, 1, 0, -1>;
using Rgb24Layout = ByteLayout<3, 0, 1, 2, -1>;

// The four 4-byte layouts, in this order, index the kernel tables.
enum Layout4 { kBgra, kRgba, kArgb, kAbgr, kLayout4Count };
// The 4-byte layout of a format, or -1.
int Layout4Of(LC2PixelFormat f);

LUMOCONV2_ISA_BEGIN
// 5- and 6-bit fields <-> 8-bit values, rounded to nearest (no ties occur).
constexpr int Expand5(int x) { return (x * 255 + 15) / 31; }
constexpr int Expand6(int x) { return (x * 255 + 31) / 63; }
constexpr int Reduce5(int v) { return (v * 31 + 127) / 255; }
constexpr int Reduce6(int v) { return (v * 63 + 127) / 255; }

// The four scalings as v * mul + add (below 2^16) divided by 31, 63 or 255,
// for the vector rows: a high-half product by `reciprocal` and a shift right
// by `shift`, which the assertion below shows exact for every value.
struct WordScale {
  int mul, add, reciprocal, shift;
  constexpr int Apply(int v) const { return ((v * mul + add) * reciprocal >> 16) >> shift; }
};
constexpr WordScale kExpand5{255, 15, 8457, 2}, kExpand6{255, 31, 16645, 4}, kReduce5{31, 127, 8225, 5},
    kReduce6{63, 127, 16449, 6};
constexpr bool WordScalesExact() {
  for (int v = 0; v < 256; ++v) {
    if (v < 32 && kExpand5.Apply(v) != Expand5(v)) return false;
    if (v < 64 && kExpand6.Apply(v) != Expand6(v)) return false;
    if (kReduce5.Apply(v) != Reduce5(v) || kReduce6.Apply(v) != Reduce6(v)) return false;
  }
  return true;
}
static_assert(WordScalesExact(), "a vector word scaling differs from its rounded division");

// Pixels [begin, end) of 16-bit little-endian words -> B,G,R,A, and back: 565
// has red at 11 and green 6 bits wide; 555 red at 10, bit 15 zero.
template <bool k565>
inline void UnpackWordRange(const uint8_t* src, uint8_t* bgra, std::ptrdiff_t begin, std::ptrdiff_t end) {
  for (std::ptrdiff_t x = begin; x < end; ++x) {
    const int w = src[2 * x] | src[2 * x + 1] << 8;
    bgra[4 * x] = static_cast<uint8_t>(Expand5(w & 31));
    bgra[4 * x + 1] = static_cast<uint8_t>(k565 ? Expand6(w >> 5 & 63) : Expand5(w >> 5 & 31));
    bgra[4 * x + 2] = static_cast<uint8_t>(Expand5(w >> (k565 ? 11 : 10) & 31));
    bgra[4 * x + 3] = 255;
  }
}
template <bool k565>
inline void PackWordRange(const uint8_t* bgra, uint8_t* dst, std::ptrdiff_t begin, std::ptrdiff_t end) {
  for (std::ptrdiff_t x = begin; x < end; ++x) {
    const int g = k565 ? Reduce6(bgra[4 * x + 1]) : Reduce5(bgra[4 * x + 1]);
    const int w = Reduce5(bgra[4 * x + 2]) << (k565 ? 11 : 10) | g << 5 | Reduce5(bgra[4 * x]);
    dst[2 * x] = static_cast<uint8_t>(w);
    dst[2 * x + 1] = static_cast<uint8_t>(w >> 8);
  }
}
LUMOCONV2_ISA_END

// Rows of RGB555LE ([0]) and RGB565LE ([1]) words <-> B,G,R,A: the scalar
// models, AVX2 and AVX-512 sets, chosen once per frame walk.
struct WordPixelRows {
  void (*unpack[2])(const uint8_t* src, uint8_t* bgra, std::ptrdiff_t count);
  void (*pack[2])(const uint8_t* bgra, uint8_t* dst, std::ptrdiff_t count);
};
extern const WordPixelRows kWordPixelRowsC, kWordPixelRowsAvx2, kWordPixelRowsAvx512;
extern const ImplTable<const WordPixelRows*> kWordPixelRowSets;

// `count` pixels of format f -> B,G,R,A (alpha 255 where f has none), and back;
// word formats through `words`.
void RgbRowToBgra(LC2PixelFormat f, const uint8_t* src, uint8_t* bgra, std::ptrdiff_t count,
                  const WordPixelRows& words = kWordPixelRowsC);
void BgraRowToRgb(LC2PixelFormat f, const uint8_t* bgra, uint8_t* dst, std::ptrdiff_t count,
                  const WordPixelRows& words = kWordPixelRowsC);

}  // namespace lumoconv2::frame

#endif
