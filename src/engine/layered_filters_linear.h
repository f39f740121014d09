// Untinted colour tables as integer arithmetic: the base curve
// clamp(trunc((clamp(v + s) - 128) * slope + 128)) and segment curve n,
// clamp(trunc((base - 4n) * slope2 + 4n)), become
//   base = clamp(128 + floor((clamp(v + s) - 128) * F / 2^14)),
//   segment = clamp(4n + floor((base - 4n) * F2 / 2^14)),
// with 15-bit weights F (one signed 16-bit high multiply of 4d by F). A fit is
// used only after every byte of the table was checked against it.
#ifndef LUMOCONV2_ENGINE_LAYERED_FILTERS_LINEAR_H
#define LUMOCONV2_ENGINE_LAYERED_FILTERS_LINEAR_H

#include <cstdint>

#include "primitives/color_table.h"

namespace lumoconv2 {

struct LinearCurves {
  bool exact = false;  // true when base and segment curves reproduce the table
  int offset = 0;      // s = trunc(brightness * 255 / 100)
  int base = 0;        // F of the base curves, 0..32767
  int segment = 0;     // F of the segment curves, 0..32767
  bool baseInRange = false;  // the base curve never needs its clamp

  int Base(int v) const;
  int Segment(int n, int base) const;  // base: the base curve's value
};

// The fit of a table built with (brightness, contrast, 0, saturation); not
// exact when no weight near the slopes reproduces every byte.
LinearCurves FitLinearCurves(const ColorTable& table, int brightness, int contrast, int saturation);

// The fits of the tables of types 12 and 13 (built on first use).
const LinearCurves& CurveScreenLinear();
const LinearCurves& TintSoftLightLinear();

// AVX2 runs over `pixels` pixels (a multiple of 8) of an exact fit.
// Luma-segment mode of the curves, then screen at opacity 1.0 with the mask:
// plain: bytes 0..2, 255 - ((255 - m)(255 - x) >> 8), byte 3 kept; otherwise
// min(x + m - (x * m >> 8), 255) on all four bytes.
void LinearCurveScreen_avx2(const LinearCurves& curves, bool plain, uint8_t* frame, const uint8_t* mask,
                            std::size_t pixels);
// Luma-segment mode of the curves alone, byte 3 kept.
void LinearSegments_avx2(const LinearCurves& curves, uint8_t* frame, std::size_t pixels);
// The same runs in AVX-512 over `pixels` pixels (a multiple of 16).
void LinearCurveScreen_avx512(const LinearCurves& curves, bool plain, uint8_t* frame, const uint8_t* mask,
                              std::size_t pixels);
void LinearSegments_avx512(const LinearCurves& curves, uint8_t* frame, std::size_t pixels);
// The same runs in SSSE3 and in SSE2 over `pixels` pixels (a multiple of 4).
void LinearCurveScreen_ssse3(const LinearCurves& curves, bool plain, uint8_t* frame, const uint8_t* mask,
                             std::size_t pixels);
void LinearSegments_ssse3(const LinearCurves& curves, uint8_t* frame, std::size_t pixels);
void LinearCurveScreen_sse2(const LinearCurves& curves, bool plain, uint8_t* frame, const uint8_t* mask,
                            std::size_t pixels);
void LinearSegments_sse2(const LinearCurves& curves, uint8_t* frame, std::size_t pixels);

// ((255 - m) * x) >> 8 on all four bytes of `pixels` pixels (a multiple of 8).
void DarkenFixed_avx2(uint8_t* frame, const uint8_t* mask, std::size_t pixels);

}  // namespace lumoconv2

#endif
