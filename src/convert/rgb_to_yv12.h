// Packed RGB to YV12: the per-pixel formula, the source layouts, and the row
// kernels of every implementation.
//
// One formula serves all seven source formats (BT.601 video range, x 256):
//   Y = 16 + ((25 B + 129 G + 66 R) >> 8)                  per pixel, 16..235
//   U = 128 + ((112 SB - 74 SG - 38 SR) >> 10)              per 2 x 2 block, 16..239
//   V = 128 + ((112 SR - 94 SG - 18 SB) >> 10)
// SB, SG, SR are the block's component sums (0..1020); >> 10 rounds toward
// minus infinity. No rounding term, no clamping.
#ifndef LUMOCONV2_CONVERT_RGB_TO_YV12_H
#define LUMOCONV2_CONVERT_RGB_TO_YV12_H

#include <cstdint>

#include "common/impl_table.h"

#include "common/isa_namespace.h"

namespace lumoconv2 {

enum class RgbFormat : int { kRgb24, kRgb32, kAbgr, kArgb, kRgba, kRgb555, kRgb565 };

LUMOCONV2_ISA_BEGIN
struct Bgr {
  int b, g, r;
};

// Source layouts: bytes per pixel and how B, G, R are read.
template <int Bytes, int OffB, int OffG, int OffR>
struct ByteLayout {
  static constexpr int kBytes = Bytes;
  static constexpr int kOffB = OffB, kOffG = OffG, kOffR = OffR;
  static Bgr Read(const uint8_t* p) { return {p[OffB], p[OffG], p[OffR]}; }
};

// Little-endian 16-bit words; fields widened by a left shift alone (low bits 0).
template <int GreenBits>
struct WordLayout {
  static constexpr int kBytes = 2;
  static Bgr Read(const uint8_t* p) {
    const int w = p[0] | (p[1] << 8);
    if (GreenBits == 5) return {(w & 0x1F) << 3, ((w >> 5) & 0x1F) << 3, ((w >> 10) & 0x1F) << 3};
    return {(w & 0x1F) << 3, ((w >> 5) & 0x3F) << 2, ((w >> 11) & 0x1F) << 3};
  }
};

template <RgbFormat F> struct RgbLayout;
template <> struct RgbLayout<RgbFormat::kRgb24> : ByteLayout<3, 0, 1, 2> {};
template <> struct RgbLayout<RgbFormat::kRgb32> : ByteLayout<4, 0, 1, 2> {};
template <> struct RgbLayout<RgbFormat::kAbgr> : ByteLayout<4, 1, 2, 3> {};
template <> struct RgbLayout<RgbFormat::kArgb> : ByteLayout<4, 3, 2, 1> {};
template <> struct RgbLayout<RgbFormat::kRgba> : ByteLayout<4, 2, 1, 0> {};
template <> struct RgbLayout<RgbFormat::kRgb555> : WordLayout<5> {};
template <> struct RgbLayout<RgbFormat::kRgb565> : WordLayout<6> {};

constexpr int kLumaB = 25, kLumaG = 129, kLumaR = 66;
constexpr int kUB = 112, kUG = -74, kUR = -38;
constexpr int kVB = -18, kVG = -94, kVR = 112;

// Arithmetic shift right by 10 that rounds toward minus infinity on any compiler.
inline int FloorShift10(int s) { return s >= 0 ? s >> 10 : ~(~s >> 10); }

inline uint8_t LumaSample(const Bgr& c) {
  return static_cast<uint8_t>(16 + ((kLumaB * c.b + kLumaG * c.g + kLumaR * c.r) >> 8));
}
inline uint8_t ChromaU(int sb, int sg, int sr) {
  return static_cast<uint8_t>(128 + FloorShift10(kUB * sb + kUG * sg + kUR * sr));
}
inline uint8_t ChromaV(int sb, int sg, int sr) {
  return static_cast<uint8_t>(128 + FloorShift10(kVB * sb + kVG * sg + kVR * sr));
}

// Row-pair kernel: converts 2 x 2 blocks 0 .. blocks-1 of packed rows s0, s1
// (2 * blocks pixels each) into Y rows y0, y1 and chroma rows u, v. Vector
// kernels convert whole vector steps only and return how many blocks they did.
using RgbToYv12RowFn = int64_t (*)(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1,
                                   uint8_t* u, uint8_t* v, int64_t blocks);

// The scalar model, one 2 x 2 block at a time.
template <RgbFormat F>
int64_t RgbToYv12Row_c(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                       uint8_t* v, int64_t blocks) {
  using L = RgbLayout<F>;
  for (int64_t j = 0; j < blocks; ++j) {
    const int64_t x = 2 * j, o = x * L::kBytes;
    const Bgr a = L::Read(s0 + o), b = L::Read(s0 + o + L::kBytes);
    const Bgr c = L::Read(s1 + o), d = L::Read(s1 + o + L::kBytes);
    y0[x] = LumaSample(a);
    y0[x + 1] = LumaSample(b);
    y1[x] = LumaSample(c);
    y1[x + 1] = LumaSample(d);
    const int sb = a.b + b.b + c.b + d.b, sg = a.g + b.g + c.g + d.g, sr = a.r + b.r + c.r + d.r;
    u[j] = ChromaU(sb, sg, sr);
    v[j] = ChromaV(sb, sg, sr);
  }
  return blocks;
}
LUMOCONV2_ISA_END

// The row kernel of a format, per implementation (the vector ones in x86 and
// aarch64 builds).
using RgbToYv12RowFor = RgbToYv12RowFn (*)(RgbFormat format);
RgbToYv12RowFn RgbToYv12RowFor_c(RgbFormat format);
RgbToYv12RowFn RgbToYv12RowFor_sse2(RgbFormat format);
RgbToYv12RowFn RgbToYv12RowFor_avx2(RgbFormat format);
RgbToYv12RowFn RgbToYv12RowFor_avx512(RgbFormat format);
RgbToYv12RowFn RgbToYv12RowFor_neon(RgbFormat format);
extern const ImplTable<RgbToYv12RowFor> kRgbToYv12RowImpls;

// Whole conversion with the implementations in `implMask` (ActiveImplementations()
// for the exported functions; tests pass others).
void ConvertRgbToYv12(RgbFormat format, const uint8_t* packed, int32_t packedStride, uint8_t* y,
                      uint8_t* u, uint8_t* v, int32_t yStride, int32_t uvStride, int32_t width,
                      int32_t height, int32_t flip, uint32_t implMask);

}  // namespace lumoconv2

#endif
