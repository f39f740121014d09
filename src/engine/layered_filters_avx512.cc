// AVX-512 fused kernels of types 12 to 15, 16 pixels per register. The
// per-channel steps before the soft light and its square roots are byte
// look-ups by permutes (table_lookup_avx512.h) instead of the pair tables,
// the soft light runs on 16-bit lanes, and the segment curves of types 12 and
// 13 are the shared arithmetic body on 512-bit registers; type 15's overlay
// and screen run on 16-bit lanes too. The last whole 4-pixel groups go through
// the same steps under a byte mask. The plain kernels of types 13 to 15, and
// curves that no fit reproduces, run the AVX2 (type 15: SSE2) implementation.
#include "common/cpu.h"
#include "engine/layered_filters_impl.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include <type_traits>

#include "engine/byte_lanes_avx512.h"
#include "engine/layered_filters_groups.h"
#include "engine/layered_filters_linear.h"
#include "engine/table_lookup_avx512.h"
#include "primitives/blend.h"

namespace lumoconv2 {

#define LC_REG __m512i
#define LC_V(op) _mm512_##op
#define LC_SI(op) _mm512_##op##_si512
#define LC_SET64(x) _mm512_set1_epi64(x)
#define LC_HALVES(x) _mm512_broadcast_i32x4(x)
#define LC_KEEP(y, f, mask) _mm512_ternarylogic_epi32(mask, f, y, 0xca)
#define LC_STEP 16
#define LC_ENTRY(name) name##_avx512
#include "engine/layered_filters_linear_body.h"

namespace {

// blend::SoftLightFixed on 16-bit lanes: y the value, m its mask byte, sq the
// square root entry of y, k the weight (256 at full opacity, where the mix
// leaves y + d).
inline __m512i SoftLightLanes(__m512i y, __m512i m, __m512i sq, __m512i k) {
  const __m512i m2 = _mm512_slli_epi16(_mm512_sub_epi16(m, _mm512_set1_epi16(128)), 1);  // 2 (m - 128)
  // m < 128: floor((256 - y) y * 2 (m - 128) / 2^16), with (256 - y) y <= 16384
  const __m512i dark = _mm512_mulhi_epi16(_mm512_mullo_epi16(_mm512_sub_epi16(_mm512_set1_epi16(256), y), y), m2);
  // m >= 128: floor((sq - y) * 2 (m - 128) / 2^8), with 0 <= sq - y <= 65
  const __m512i light = _mm512_srai_epi16(_mm512_mullo_epi16(_mm512_sub_epi16(sq, y), m2), 8);
  const __m512i d = _mm512_mask_blend_epi16(_mm512_movepi16_mask(m2), light, dark);
  return _mm512_add_epi16(y, _mm512_srai_epi16(_mm512_mullo_epi16(d, k), 8));
}

// The soft light of every byte of y with the mask bytes m.
inline __m512i SoftLightBytes(__m512i y, __m512i m, __m512i sq, __m512i k) {
  return JoinBytes(SoftLightLanes(EvenBytes(y), EvenBytes(m), EvenBytes(sq), k),
                   SoftLightLanes(OddBytes(y), OddBytes(m), OddBytes(sq), k));
}

// Steps up to and including the soft light of types 13 and 14 on colour
// bytes: the channel's map, then the soft light at `opacity`; byte 3 kept.
// 64 pixels go through it as byte planes (one map per plane), fewer register
// by register (a masked permute chain over the three maps).
struct TintSoftLight {
  ByteTable256 tints[3];
  ByteTable256 roots;
  __m512i weight;
  BytePlanes planes;
  static constexpr __mmask64 kLanes[3] = {kPixelByte[0], kPixelByte[1], kPixelByte[2]};

  TintSoftLight(const ChannelCurves& maps, double opacity)
      : tints{ByteTable256(maps.blue), ByteTable256(maps.green), ByteTable256(maps.red)},
        roots(SqrtTable()),
        weight(_mm512_set1_epi16(static_cast<int16_t>(FullWeight(layered::OpacityWeight(opacity))))) {}
  static int FullWeight(int k) { return k > 254 ? 256 : k; }

  __m512i operator()(__m512i f, __m512i m) const {
    const __m512i y = LookupLanes(tints, kLanes, f);
    return _mm512_mask_blend_epi8(kColourBytes, f, SoftLightBytes(y, m, Lookup256(roots, y), weight));
  }
  // The 64 pixels f with their mask bytes at mask.
  void Block(__m512i f[4], const uint8_t* mask) const {
    __m512i m[4], plane[4], mPlane[4];
    Load64Pixels(mask, m);
    planes.Split(f, plane);
    planes.Split(m, mPlane);
    for (int c = 0; c < 3; ++c) {
      const __m512i y = Lookup256(tints[c], plane[c]);
      plane[c] = SoftLightBytes(y, mPlane[c], Lookup256(roots, y), weight);
    }
    planes.Join(plane, f);
  }
};

// blend::OverlayMix then blend::ScreenMix with the same mask byte m, both at
// weight k (below 255; inverse = 255 - k), on 16-bit lanes of bytes v.
inline __m512i OverlayScreenLanes(__m512i v, __m512i m, __m512i k, __m512i inverse) {
  const __m512i p = _mm512_srli_epi16(_mm512_mullo_epi16(v, m), 7);
  // the overlay sum: v < 128: (v m) >> 7; otherwise 2 (v + m) - ((v m) >> 7) - 255
  const __m512i upper =
      _mm512_sub_epi16(_mm512_sub_epi16(_mm512_slli_epi16(_mm512_add_epi16(v, m), 1), p), _mm512_set1_epi16(255));
  const __m512i sum = _mm512_mask_blend_epi16(_mm512_cmpge_epu16_mask(v, _mm512_set1_epi16(128)), p, upper);
  // v + floor((sum - v) k / 256), as a byte
  const __m512i o = _mm512_and_si512(
      _mm512_add_epi16(v, _mm512_srai_epi16(_mm512_mullo_epi16(_mm512_sub_epi16(sum, v), k), 8)), _mm512_set1_epi16(0xff));
  // (screen sum * k + o (255 - k)) >> 8, at most 65025
  const __m512i screen = _mm512_sub_epi16(_mm512_add_epi16(o, m), _mm512_srli_epi16(_mm512_mullo_epi16(o, m), 8));
  return _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(screen, k), _mm512_mullo_epi16(o, inverse)), 8);
}

template <bool kOffset, bool kClampBase>
void TintSoftLightLoop(const LinearCurves& curves, uint8_t* frame, const uint8_t* mask, std::size_t pixels) {
  const TintSoftLight soft(layered::TintSoftLightTints(), 0.4);
  const CurveLanes w(curves);
  ForEachBlock(
      frame, pixels,
      [&](uint8_t* p, const uint8_t* m) {
        __m512i f[4];
        Load64Pixels(p, f);
        soft.Block(f, m);
        for (int k = 0; k < 4; ++k) f[k] = Segments<kOffset, kClampBase>(f[k], w);
        Store64Pixels(p, f);
      },
      [&](__m512i f, __m512i m) { return Segments<kOffset, kClampBase>(soft(f, m), w); }, mask);
}

}  // namespace

std::size_t CurveScreenGroups_avx512(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                     std::size_t pixels) {
  if (!CurveScreenLinear().exact) return CurveScreenGroups_avx2(plain, frame, mask1, mask2, pixels);
  const std::size_t wide = pixels & ~std::size_t{15};
  LinearCurveScreen_avx512(CurveScreenLinear(), plain, frame, mask1, wide);
  return wide + CurveScreenGroups_avx2(plain, frame + wide * 4, mask1 + wide * 4, nullptr, pixels - wide);
}

std::size_t TintSoftLightGroups_avx512(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                       std::size_t pixels) {
  const LinearCurves& curves = TintSoftLightLinear();
  if (plain || !curves.exact) return TintSoftLightGroups_avx2(plain, frame, mask1, mask2, pixels);
  pixels &= ~std::size_t{3};
  ForCurves(curves, [&](auto offset, auto clamp) {
    TintSoftLightLoop<decltype(offset)::value, decltype(clamp)::value>(curves, frame, mask1, pixels);
  });
  return pixels;
}

std::size_t SoftOverlayScreenGroups_avx512(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                           std::size_t pixels) {
  const int k = layered::OpacityWeight(0.3);
  if (plain || k > 254) return SoftOverlayScreenGroups_sse2(plain, frame, mask1, mask2, pixels);
  pixels &= ~std::size_t{3};
  // one curve for the colour bytes, so no planes: the curve and the soft
  // light at full opacity on bytes 0..2, then overlay and screen on all four
  const ByteTable256 curve(layered::SoftOverlayScreenCurve()), roots(SqrtTable());
  const __m512i full = _mm512_set1_epi16(256), weight = _mm512_set1_epi16(static_cast<int16_t>(k)),
                inverse = _mm512_set1_epi16(static_cast<int16_t>(255 - k));
  ForEachRegister(
      frame, pixels,
      [&](__m512i f, __m512i m) {
        const __m512i y = Lookup256(curve, f);
        const __m512i v = _mm512_mask_blend_epi8(kColourBytes, f, SoftLightBytes(y, m, Lookup256(roots, y), full));
        return JoinBytes(OverlayScreenLanes(EvenBytes(v), EvenBytes(m), weight, inverse),
                         OverlayScreenLanes(OddBytes(v), OddBytes(m), weight, inverse));
      },
      mask1);
  return pixels;
}

std::size_t TintSoftDarkenGroups_avx512(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                        std::size_t pixels) {
  if (plain) return TintSoftDarkenGroups_avx2(plain, frame, mask1, mask2, pixels);
  pixels &= ~std::size_t{3};
  const TintSoftLight soft(layered::TintSoftDarkenTints(), 0.5);
  const __m512i ones = _mm512_set1_epi8(-1);
  // then the fixed darken ((255 - m2) * x) >> 8 on all four bytes
  ForEachBlock(
      frame, pixels,
      [&](uint8_t* p, const uint8_t* m1, const uint8_t* m2) {
        __m512i f[4];
        Load64Pixels(p, f);
        soft.Block(f, m1);
        for (int k = 0; k < 4; ++k)
          f[k] = ByteProductHigh(f[k], _mm512_xor_si512(_mm512_loadu_si512(m2 + 64 * k), ones));
        Store64Pixels(p, f);
      },
      [&](__m512i f, __m512i m1, __m512i m2) { return ByteProductHigh(soft(f, m1), _mm512_xor_si512(m2, ones)); },
      mask1, mask2);
  return pixels;
}

}  // namespace lumoconv2

#endif
