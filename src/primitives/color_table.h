// Colour tables: 256-entry curves per channel, one base set and 64 sets chosen
// by each pixel's luma, plus the brightness-and-contrast curve.
#ifndef LUMOCONV2_PRIMITIVES_COLOR_TABLE_H
#define LUMOCONV2_PRIMITIVES_COLOR_TABLE_H

#include <cstddef>
#include <cstdint>

#include "primitives/blend.h"

namespace lumoconv2 {

// Block 0: base curves for B, G, R (256 bytes each). Block 1 + n, n = 0..63:
// the curves for pixels whose luma index (B + 2G + R) >> 4 is n, pivoting on 4n.
struct ColorTable {
  static constexpr std::size_t kBlockBytes = 768;
  static constexpr std::size_t kBytes = 65 * kBlockBytes;
  uint8_t bytes[kBytes];
};

// Slope of a contrast or saturation setting p: tan of 45 + floor(44p / 240)
// degrees (p >= 0) or 45 + trunc(44p / 100) degrees (p < 0), pi taken as
// 3.14159, radians and tangent rounded to single precision.
double ColorSlope(int setting);

// Fills the base curves from brightness (percent of 255), contrast and tint;
// the segment blocks from saturation, left as they are when saturation is 0.
void BuildColorTable(ColorTable* table, int brightness, int contrast, int tint, int saturation);

// mode 0: per-channel base curves; any other mode: the segment block of each
// pixel's luma index (taken before the lookup). Byte 3 kept. Every pixel.
void ApplyColorTable(uint8_t* frame, int width, int height, const ColorTable& table, int mode);

// Bytes 0..2 through clampedContrast(clampedBrightness(x)); byte 3 kept.
// `reserved` is ignored. MMX / SSE2 leave the last pixels count mod 2 / 4 unchanged.
void BrightnessContrast(VariantLevel level, uint8_t* frame, int contrast, int brightness, int reserved, int width,
                        int height);

// The 256-entry curve BrightnessContrast applies.
void BrightnessContrastCurve(int contrast, int brightness, uint8_t curve[256]);

}  // namespace lumoconv2

#endif
