// Per-byte formulas of the blend primitives, shared by the scalar models, the
// table builders and the tails of the vector implementations.
//
// x is the frame byte, m the mask byte, c the colour byte (0..255); k is an
// opacity weight in 1/256 units (0..256).
#ifndef LUMOCONV2_PRIMITIVES_BLEND_OPS_H
#define LUMOCONV2_PRIMITIVES_BLEND_OPS_H

#include <cmath>
#include <cstdint>

#include "primitives/pixel_ops.h"

namespace lumoconv2::blend {

// v >> s rounding toward minus infinity, also for negative v.
inline int FloorShift(int v, int s) { return v >= 0 ? (v >> s) : ~((~v) >> s); }

// trunc(v) clamped to 0..255; NaN gives 0.
inline uint8_t TruncClampByte(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<uint8_t>(static_cast<int>(v));
}

// Opacity as a weight: trunc(opacity * 256), kept within 0..256.
inline int WeightTrunc(double opacity) {
  const double w = opacity * 256.0;
  if (!(w > 0.0)) return 0;
  if (w >= 256.0) return 256;
  return static_cast<int>(w);
}

// As WeightTrunc, plus 1 when the dropped fraction exceeds one half.
inline int WeightRounded(double opacity) {
  const double w = opacity * 256.0;
  if (!(w > 0.0)) return 0;
  if (w >= 256.0) return 256;
  const int k = static_cast<int>(w);
  return (w - k) > 0.5 ? k + 1 : k;
}

// ---- plain (floating-point) variants ----

// b / 255 as a single-precision value (double quotient rounded to single).
inline float UnitF(int b) { return static_cast<float>(b / 255.0); }

// True when the plain variants skip the opacity mix.
inline bool OpaqueEnough(double opacity) { return !(std::fabs(opacity - 1.0) >= 1e-6); }

// r0 = trunc(v * 255) in single precision, then the opacity mix in double.
inline uint8_t PlainStore(float v, int x, double opacity) {
  const float scaled = v * 255.0f;
  const int r0 = scaled > 0.0f ? static_cast<int>(scaled > 255.0f ? 255.0f : scaled) : 0;
  if (OpaqueEnough(opacity)) return static_cast<uint8_t>(r0);
  return TruncClampByte((1.0 - opacity) * x + r0 * opacity);
}

// Screen with a shift by 8 (black over black gives 1), mixed in double.
inline uint8_t ScreenPlain(int x, int m, double opacity, double inverse) {
  return TruncClampByte(Screen8(m, x) * opacity + x * inverse);
}

inline float OverlayValue(int x, int m) {
  const float xf = UnitF(x), mf = UnitF(m);
  if (xf <= 0.5f) return (mf + mf) * xf;
  return 1.0f - ((1.0f - mf) * 2.0f) * (1.0f - xf);
}

inline float SoftLightValue(int x, int m) {
  const float xf = UnitF(x), mf = UnitF(m);
  float d;
  if (mf <= 0.5f) {
    d = (xf - xf * xf) * ((mf + mf) - 1.0f);
  } else {
    const float q = static_cast<float>(std::sqrt(static_cast<double>(xf)));
    d = (q - xf) * ((mf + mf) - 1.0f);
  }
  return d + xf;
}

inline float ExclusionValue(int x, int c) {
  const float xf = UnitF(x), cf = UnitF(c);
  const float v = (cf + xf) - (cf + cf) * xf;
  return v < 1.0f ? v : 1.0f;
}

inline uint8_t LightenPlain(int x, int c, double opacity) {
  const int v = x > c ? x : c;
  if (OpaqueEnough(opacity)) return static_cast<uint8_t>(v);
  return TruncClampByte((1.0 - opacity) * x + v * opacity);
}

inline uint8_t DarkenPlain(int x, int m) {
  const double a = static_cast<double>(static_cast<float>(m) / 255.0f);
  return TruncClampByte((1.0 - a) * x);
}

// ---- SIMD variants (8.8 fixed point on all four bytes) ----

inline int ScreenSum(int x, int m) { return x + m - ((x * m) >> 8); }  // 0..256
inline uint8_t ScreenFull(int x, int m) {
  const int s = ScreenSum(x, m);
  return static_cast<uint8_t>(s > 255 ? 255 : s);
}
inline uint8_t ScreenMix(int x, int m, int k) {
  return static_cast<uint8_t>((ScreenSum(x, m) * k + x * (255 - k)) >> 8);
}

inline int OverlaySum(int x, int m) {  // 0..257
  const int p = (x * m) >> 7;
  return x < 128 ? p : 2 * (x + m) - p - 255;
}
inline uint8_t OverlayFull(int x, int m) { return Clamp255(OverlaySum(x, m)); }
inline uint8_t OverlayMix(int x, int m, int k) {
  return static_cast<uint8_t>(x + FloorShift((OverlaySum(x, m) - x) * k, 8));  // low 8 bits
}

inline uint8_t LightenFull(int x, int c) { return static_cast<uint8_t>(x > c ? x : c); }
inline uint8_t LightenMix(int x, int c, int k) {
  return static_cast<uint8_t>(((x > c ? x : c) * k + x * (255 - k)) >> 8);
}

inline uint8_t ExclusionAFull(int x, int c) {
  const int e = x + c - ((x * c) >> 7);
  return static_cast<uint8_t>(e > 255 ? 255 : e);
}
inline uint8_t ExclusionAMix(int x, int c, int k) {
  return static_cast<uint8_t>(x + FloorShift((ExclusionAFull(x, c) - x) * k, 8));  // low 8 bits
}

inline uint8_t ExclusionBFull(int x, int c) { return static_cast<uint8_t>(x + c - ((x * c) >> 7)); }
inline uint8_t ExclusionBMix(int x, int c, int k) {
  return static_cast<uint8_t>((ExclusionBFull(x, c) * k + x * (255 - k)) >> 8);
}

inline uint8_t DarkenFixed(int x, int m) { return static_cast<uint8_t>(((255 - m) * x) >> 8); }

// Integer soft light, sq = SqrtTable[x].
inline uint8_t SoftLightFixed(int x, int m, int sq, int k) {
  const int d = m < 128 ? FloorShift(2 * (256 - x) * (m - 128) * x, 16) : FloorShift(2 * (sq - x) * (m - 128), 8);
  return static_cast<uint8_t>(k > 254 ? x + d : x + FloorShift(d * k, 8));
}

}  // namespace lumoconv2::blend

#endif
