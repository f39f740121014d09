// Y'CbCr -> 4-byte RGB row body of LC2ConvertFrame over register traits V,
// instantiated in frame_convert_yuv_to_rgb_sse2.cc (16 pixels per step),
// _avx2.cc (32) and _avx512.cc (64). The pixels past the last whole step go through the scalar
// model. Each 16-bit lane is one 2-pixel block: its even and odd pixels sit in
// two registers beside their chroma, so below 4:4:4 the chroma terms are
// computed once per block.
//
// V provides the lanes_sse2.h / lanes_avx2.h operations and:
//   kPixels; MulHiU (unsigned high half); PackUs (in-lane saturating pack)
//   Zip8Lo/Hi, Zip32Lo/Hi (in-lane interleaves)
//   LoadHalfShifted(c)      kPixels / 2 chroma bytes as 256 c, one per lane
//   LoadHalves(p, lo, hi)   the low / high 16 bits of the kPixels / 2 32-bit
//                           elements at p, in element order
//   StorePixels(dst, o0..o3) pixel groups of the in-lane interleave, in order
//   StorePlanes3(dst, p0, p1, p2) 3-byte pixels from the byte planes in memory
//                           order, kPixels of them (AVX2 and AVX-512 only: the
//                           3-byte rows exist there alone)
// and may provide, in place of the interleaves and StorePixels:
//   StorePlanes4(dst, p0..p3) 4-byte pixels from the byte planes in memory order
#ifndef LUMOCONV2_CONVERT_FRAME_CONVERT_YUV_TO_RGB_SIMD_H
#define LUMOCONV2_CONVERT_FRAME_CONVERT_YUV_TO_RGB_SIMD_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "convert/frame_convert_yuv_to_rgb.h"

namespace lumoconv2::frame::yuv_rgb_simd {
LUMOCONV2_ISA_BEGIN

template <class V, class = void>
struct HasStorePlanes4 : std::false_type {};
template <class V>
struct HasStorePlanes4<V, std::void_t<decltype(V::StorePlanes4(std::declval<uint8_t*>(), std::declval<typename V::Reg>(),
                                                                 std::declval<typename V::Reg>(),
                                                                 std::declval<typename V::Reg>(),
                                                                 std::declval<typename V::Reg>()))>>
    : std::true_type {};

template <class V, class L, ChromaForm form>
void Row(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v, std::ptrdiff_t count,
         const YuvToRgbCoeffs& k) {
  using R = typename V::Reg;
  constexpr std::ptrdiff_t n = V::kPixels;
  const R gy = V::Set16(k.gy), ub = V::Set16(k.ub), ug = V::Set16(k.ug), vg = V::Set16(k.vg),
          vr = V::Set16(k.vr);
  const R kr = V::Set16(k.kr), kg = V::Set16(k.kg), kb = V::Set16(k.kb);
  const R high = V::Set16(0xff00 - 0x10000), bias = V::Set16(0x8000 - 0x10000);
  const R alpha = V::Set8(255), flip = V::Set8(0x80);
  const uint8_t* pairs = std::min(u, v);
  const bool uFirst = u < v;
  constexpr bool three = L::kBytes == 3;
  std::ptrdiff_t x = 0;
  for (; x + n <= count; x += n) {
    // 256 Y of the even and the odd pixels; 256 (C - 128) of each (one sample
    // for both below 4:4:4).
    R y8e, y8o, ue, ve, uo, vo;
    if constexpr (form == kPackedYuyv || form == kPackedUyvy) {
      // Macropixels, one 32-bit element each: (Y0, U) and (Y1, V) halves
      // (UYVY: (U, Y0), (V, Y1)).
      R first, second;
      V::LoadHalves(y + 2 * x, &first, &second);
      const bool yuyv = form == kPackedYuyv;
      y8e = yuyv ? V::template Shl<8>(first) : V::And(first, high);
      y8o = yuyv ? V::template Shl<8>(second) : V::And(second, high);
      ue = uo = V::Sub(yuyv ? V::And(first, high) : V::template Shl<8>(first), bias);
      ve = vo = V::Sub(yuyv ? V::And(second, high) : V::template Shl<8>(second), bias);
    } else {
      const R yw = V::Load(y + x);
      y8e = V::template Shl<8>(yw);
      y8o = V::And(yw, high);
    }
    const R le = V::MulHiU(y8e, gy), lo = V::MulHiU(y8o, gy);
    if constexpr (form == kPackedYuyv || form == kPackedUyvy) {
    } else if constexpr (form == kFull) {
      // Bytes c ^ 128 in the high byte are 256 (c - 128) as signed lanes.
      const R pu = V::Xor(V::Load(u + x), flip), pv = V::Xor(V::Load(v + x), flip);
      ue = V::template Shl<8>(pu);
      uo = V::And(pu, high);
      ve = V::template Shl<8>(pv);
      vo = V::And(pv, high);
    } else if constexpr (form == kHalfPlanar) {
      ue = uo = V::Sub(V::LoadHalfShifted(u + x / 2), bias);
      ve = vo = V::Sub(V::LoadHalfShifted(v + x / 2), bias);
    } else {
      const R p = V::Xor(V::Load(pairs + x), flip);
      const R first = V::template Shl<8>(p), second = V::And(p, high);
      ue = uo = uFirst ? first : second;
      ve = vo = uFirst ? second : first;
    }
    auto doubled = [](R t) { return V::Add(t, t); };
    struct Terms {
      R r, g, b;
    };
    auto terms = [&](R uc, R vc) {
      return Terms{V::Add(doubled(V::MulHi(vc, vr)), kr),
                   V::Add(doubled(V::Add(V::MulHi(uc, ug), V::MulHi(vc, vg))), kg),
                   V::Add(doubled(V::MulHi(uc, ub)), kb)};
    };
    const Terms te = terms(ue, ve);
    const Terms to = form == kFull ? terms(uo, vo) : te;
    auto channel = [&](R ce, R co) {
      return V::PackUs(V::template Sar<6>(V::AddSat(le, ce)), V::template Sar<6>(V::AddSat(lo, co)));
    };
    R planes[4];  // bytes in memory order; each [even pixels | odd pixels] per 128-bit lane
    planes[L::kR] = channel(te.r, to.r);
    planes[L::kG] = channel(te.g, to.g);
    planes[L::kB] = channel(te.b, to.b);
    if constexpr (three) {
      V::StorePlanes3(dst + 3 * x, planes[0], planes[1], planes[2]);
    } else if constexpr (HasStorePlanes4<V>::value) {
      planes[L::kA] = alpha;
      V::StorePlanes4(dst + 4 * x, planes[0], planes[1], planes[2], planes[3]);
    } else {
      planes[L::kA] = alpha;
      const R a = V::Zip8Lo(planes[0], planes[1]), b = V::Zip8Hi(planes[0], planes[1]);
      const R c = V::Zip8Lo(planes[2], planes[3]), d = V::Zip8Hi(planes[2], planes[3]);
      const R e0 = V::ZipLo16(a, c), e1 = V::ZipHi16(a, c), o0 = V::ZipLo16(b, d), o1 = V::ZipHi16(b, d);
      V::StorePixels(dst + 4 * x, V::Zip32Lo(e0, o0), V::Zip32Hi(e0, o0), V::Zip32Lo(e1, o1), V::Zip32Hi(e1, o1));
    }
  }
  YuvToRgbRange<L, form>(dst, y, u, v, x, count, k);
}

LUMOCONV2_ISA_END
}  // namespace lumoconv2::frame::yuv_rgb_simd

// The row set of traits V, every chroma form and layout.
#define LUMOCONV2_YUV_TO_RGB_ROWS(V)                                                                 \
  {{LUMOCONV2_YUV_TO_RGB_FORM(V, kHalfPlanar), LUMOCONV2_YUV_TO_RGB_FORM(V, kHalfPaired),           \
    LUMOCONV2_YUV_TO_RGB_FORM(V, kFull), LUMOCONV2_YUV_TO_RGB_FORM(V, kPackedYuyv),                   \
    LUMOCONV2_YUV_TO_RGB_FORM(V, kPackedUyvy)},                                                      \
   {}}
// The same with the 3-byte rows too (traits with StorePixels3).
#define LUMOCONV2_YUV_TO_RGB_ROWS_AND_3(V)                                                           \
  {{LUMOCONV2_YUV_TO_RGB_FORM(V, kHalfPlanar), LUMOCONV2_YUV_TO_RGB_FORM(V, kHalfPaired),           \
    LUMOCONV2_YUV_TO_RGB_FORM(V, kFull), LUMOCONV2_YUV_TO_RGB_FORM(V, kPackedYuyv),                   \
    LUMOCONV2_YUV_TO_RGB_FORM(V, kPackedUyvy)},                                                      \
   {LUMOCONV2_YUV_TO_RGB_FORM3(V, kHalfPlanar), LUMOCONV2_YUV_TO_RGB_FORM3(V, kHalfPaired),         \
    LUMOCONV2_YUV_TO_RGB_FORM3(V, kFull), LUMOCONV2_YUV_TO_RGB_FORM3(V, kPackedYuyv),                 \
    LUMOCONV2_YUV_TO_RGB_FORM3(V, kPackedUyvy)}}
#define LUMOCONV2_YUV_TO_RGB_FORM3(V, form) \
  {yuv_rgb_simd::Row<V, Bgr24Layout, form>, yuv_rgb_simd::Row<V, Rgb24Layout, form>}
#define LUMOCONV2_YUV_TO_RGB_FORM(V, form)                                                           \
  {yuv_rgb_simd::Row<V, BgraLayout, form>, yuv_rgb_simd::Row<V, RgbaLayout, form>,                  \
   yuv_rgb_simd::Row<V, ArgbLayout, form>, yuv_rgb_simd::Row<V, AbgrLayout, form>}

#endif
