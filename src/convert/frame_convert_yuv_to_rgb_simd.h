// Y'CbCr -> 4-byte RGB row body of LC2ConvertFrame over register traits V,
// instantiated in frame_convert_yuv_to_rgb_sse2.cc (16 pixels per step) and
// _avx2.cc (32). The pixels past the last whole step go through the scalar
// model. Each 16-bit lane is one 2-pixel block: its even and odd pixels sit in
// two registers beside their one chroma sample, so chroma terms are computed
// once per block.
//
// V provides the lanes_sse2.h / lanes_avx2.h operations and:
//   kPixels; MulHiU (unsigned high half); PackUs (in-lane saturating pack)
//   Zip8Lo/Hi, Zip32Lo/Hi (in-lane interleaves)
//   LoadHalfShifted(c)      kPixels / 2 chroma bytes as 256 c, one per lane
//   StorePixels(dst, o0..o3) pixel groups of the in-lane interleave, in order
#ifndef LUMOCONV2_CONVERT_FRAME_CONVERT_YUV_TO_RGB_SIMD_H
#define LUMOCONV2_CONVERT_FRAME_CONVERT_YUV_TO_RGB_SIMD_H

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "convert/frame_convert_yuv_to_rgb.h"

namespace lumoconv2::frame::yuv_rgb_simd {

template <class V, class L, ChromaForm form>
void Row(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v, std::ptrdiff_t count,
         const YuvToRgbCoeffs& k) {
  using R = typename V::Reg;
  constexpr std::ptrdiff_t n = V::kPixels;
  const R gy = V::Set16(k.gy), ub = V::Set16(k.ub), ug = V::Set16(k.ug), vg = V::Set16(k.vg),
          vr = V::Set16(k.vr);
  const R kr = V::Set16(k.kr), kg = V::Set16(k.kg), kb = V::Set16(k.kb);
  const R high = V::Set16(0xff00 - 0x10000), bias = V::Set16(0x8000 - 0x10000);
  const R alpha = V::Set8(255);
  const uint8_t* pairs = std::min(u, v);
  const bool uFirst = u < v;
  std::ptrdiff_t x = 0;
  for (; x + n <= count; x += n) {
    const R yw = V::Load(y + x);
    const R le = V::MulHiU(V::template Shl<8>(yw), gy), lo = V::MulHiU(V::And(yw, high), gy);
    R uc, vc;  // 256 (C - 128)
    if constexpr (form == kHalfPlanar) {
      uc = V::Sub(V::LoadHalfShifted(u + x / 2), bias);
      vc = V::Sub(V::LoadHalfShifted(v + x / 2), bias);
    } else {
      const R p = V::Load(pairs + x);
      const R first = V::Sub(V::template Shl<8>(p), bias), second = V::Sub(V::And(p, high), bias);
      uc = uFirst ? first : second;
      vc = uFirst ? second : first;
    }
    auto doubled = [](R t) { return V::Add(t, t); };
    const R cr = V::Add(doubled(V::MulHi(vc, vr)), kr);
    const R cg = V::Add(doubled(V::Add(V::MulHi(uc, ug), V::MulHi(vc, vg))), kg);
    const R cb = V::Add(doubled(V::MulHi(uc, ub)), kb);
    auto channel = [&](R c) {
      return V::PackUs(V::template Sar<6>(V::AddSat(le, c)), V::template Sar<6>(V::AddSat(lo, c)));
    };
    R planes[4];  // bytes in memory order; each [even pixels | odd pixels] per 128-bit lane
    planes[L::kR] = channel(cr);
    planes[L::kG] = channel(cg);
    planes[L::kB] = channel(cb);
    planes[L::kA] = alpha;
    const R a = V::Zip8Lo(planes[0], planes[1]), b = V::Zip8Hi(planes[0], planes[1]);
    const R c = V::Zip8Lo(planes[2], planes[3]), d = V::Zip8Hi(planes[2], planes[3]);
    const R e0 = V::ZipLo16(a, c), e1 = V::ZipHi16(a, c), o0 = V::ZipLo16(b, d), o1 = V::ZipHi16(b, d);
    V::StorePixels(dst + 4 * x, V::Zip32Lo(e0, o0), V::Zip32Hi(e0, o0), V::Zip32Lo(e1, o1),
                   V::Zip32Hi(e1, o1));
  }
  YuvToRgbRange<L, form>(dst, y, u, v, x, count, k);
}

template <class V, ChromaForm form>
void FillForm(YuvToRgbRows& rows) {
  rows.row[form][kBgra] = Row<V, BgraLayout, form>;
  rows.row[form][kRgba] = Row<V, RgbaLayout, form>;
  rows.row[form][kArgb] = Row<V, ArgbLayout, form>;
  rows.row[form][kAbgr] = Row<V, AbgrLayout, form>;
}

// 4:2:0 / 4:2:2 chroma, planar and paired; 4:4:4 keeps the scalar model.
template <class V>
void Fill(YuvToRgbRows& rows) {
  FillForm<V, kHalfPlanar>(rows);
  FillForm<V, kHalfPaired>(rows);
}

}  // namespace lumoconv2::frame::yuv_rgb_simd

#endif
