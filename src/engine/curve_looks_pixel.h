// Per-pixel models of the curve-graded looks (filter types 2, 4, 5, 7, 8, 9).
//
// Each look has two byte-exact behaviours: the plain variant, which leaves the
// alpha byte alone, and the SIMD variants (MMX, SSE, SSE2 as the type has them),
// which run the alpha byte through the same steps with the constants the look
// gives it. kSimdAlpha selects the latter. The scalar kernels and the vector
// implementations' remainders call these same functions.
#ifndef LUMOCONV2_ENGINE_CURVE_LOOKS_PIXEL_H
#define LUMOCONV2_ENGINE_CURVE_LOOKS_PIXEL_H

#include <cstdint>

#include "common/isa_namespace.h"
#include "engine/curve_ops.h"
#include "engine/curve_tables.h"
#include "engine/reciprocal_table.h"

namespace lumoconv2 {

LUMOCONV2_ISA_BEGIN
inline const uint8_t* CurveFor(const ChannelCurves& c, int channel) {
  return channel == 0 ? c.blue : channel == 1 ? c.green : c.red;
}

// Type 2: curve, then two softened overlays with masks a and b.
template <bool kSimdAlpha>
inline void CurveOverlayPixel(uint8_t* p, const uint8_t* a, const uint8_t* b) {
  for (int k = 0; k < 3; ++k) {
    int v = CurveFor(kCurveOverlayCurves, k)[p[k]];
    v = Soften(v, Overlay128(v, a[k]));
    p[k] = static_cast<uint8_t>(Soften(v, Overlay128(v, b[k])));
  }
  if (kSimdAlpha) {
    const int v = Soften(p[3], Overlay128(p[3], a[3]));
    p[3] = static_cast<uint8_t>(Soften(v, Overlay128(v, b[3])));
  }
}

// Type 4 tint colour (B, G, R) and the tint step before the curve.
constexpr int kTintScreenTint[3] = {32, 73, 170};
inline int TintStep(int x, int t) {
  const int o = Overlay128(x, t);
  const int v = (x * 108 + (o > 255 ? 255 : o) * 20) >> 7;
  return v > 255 ? 255 : v;
}

// Type 4: soft tint, curve, two screens.
template <bool kSimdAlpha>
inline void TintScreenPixel(uint8_t* p, const uint8_t* a, const uint8_t* b) {
  for (int k = 0; k < 3; ++k) {
    const int v = CurveFor(kTintScreenCurves, k)[TintStep(p[k], kTintScreenTint[k])];
    p[k] = static_cast<uint8_t>(Screen8(Screen8(v, a[k]), b[k]));
  }
  if (kSimdAlpha) p[3] = static_cast<uint8_t>(Screen8(Screen8(TintStep(p[3], 255), a[3]), b[3]));
}

// Type 5 partial multiply with the texture.
inline int FadeMultiply(int x, int a) { return ((((a * x) >> 8) * 83) + x * 45) >> 7; }

// Type 5: partial multiply, pull toward grey, curve, two screens. The SIMD
// variants end with alpha 255 (their alpha is set to 255 before the curve).
template <bool kSimdAlpha>
inline void FadeScreenPixel(uint8_t* p, const uint8_t* a, const uint8_t* b, const uint8_t* c) {
  int x[3];
  for (int k = 0; k < 3; ++k) x[k] = FadeMultiply(p[k], a[k]);
  const int grey = GreyLevel(x[2], x[1], x[0]);
  for (int k = 0; k < 3; ++k) {
    int v = (x[k] * 69 + grey * 59) >> 7;
    v = v < 0 ? 0 : v > 255 ? 255 : v;
    p[k] = static_cast<uint8_t>(Screen8(Screen8(kFadeScreenCurve[v], b[k]), c[k]));
  }
  if (kSimdAlpha) p[3] = 255;  // both screens of 255 give 255
}

// Type 7: screen with the mask, then the curve.
template <bool kSimdAlpha>
inline void ScreenCurvePixel(uint8_t* p, const uint8_t* m) {
  for (int k = 0; k < 3; ++k) p[k] = CurveFor(kScreenCurveCurves, k)[Screen8(p[k], m[k])];
  if (kSimdAlpha) p[3] = static_cast<uint8_t>(Screen8(p[3], m[3]));
}

// Type 8 floors (B, G, R) and the softened multiply.
constexpr int kCurveDarkenFloor[3] = {171, 68, 0};
inline int DarkenMultiply(int v, int a) { return ((((a * v) >> 8) * 50) + v * 78) >> 7; }

// Type 8: floored curve, softened multiply with a, minimum with b. The SIMD
// variants treat alpha with a floor of 255 and no curve.
template <bool kSimdAlpha>
inline void CurveDarkenPixel(uint8_t* p, const uint8_t* a, const uint8_t* b) {
  for (int k = 0; k < 3; ++k) {
    const int c = kCurveDarkenCurve[p[k]];
    const int v = DarkenMultiply(c > kCurveDarkenFloor[k] ? c : kCurveDarkenFloor[k], a[k]);
    p[k] = static_cast<uint8_t>(v < b[k] ? v : b[k]);
  }
  if (kSimdAlpha) {
    const int v = DarkenMultiply(255, a[3]);
    p[3] = static_cast<uint8_t>(v < b[3] ? v : b[3]);
  }
}

// Type 9: burn with a, curves, then the grey screened with b.
template <bool kSimdAlpha>
inline void BurnScreenPixel(uint8_t* p, const uint8_t* a, const uint8_t* b) {
  const uint16_t* r = ReciprocalTable();
  int x[3];
  for (int k = 0; k < 3; ++k) x[k] = CurveFor(kBurnScreenCurves, k)[Burn(p[k], a[k], r)];
  const int grey = GreyLevel(x[2], x[1], x[0]);
  for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(Screen8(grey, b[k]));
  if (kSimdAlpha) p[3] = static_cast<uint8_t>(Screen8(grey, b[3]));
}
LUMOCONV2_ISA_END

}  // namespace lumoconv2

#endif
