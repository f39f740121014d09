// Colour-table builder and appliers. Settings are widened to 64 bits so that no
// setting overflows; results are clamped before conversion.
#include "primitives/color_table.h"

#include <cmath>
#include <cstring>

#include "primitives/blend_ops.h"

namespace lumoconv2 {
namespace {

constexpr double kPi = 3.14159;

int64_t ClampI(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// trunc(v) for the single-precision tint products, kept within int range.
int64_t TruncF(float v) {
  // NaN is the one value unequal to itself; it is caught here because converting it to an integer
  // is undefined.
  if (!(v == v)) return 0;
  if (v > 1e9f) return 1000000000;
  if (v < -1e9f) return -1000000000;
  return static_cast<int64_t>(v);
}

}  // namespace

double ColorSlope(int setting) {
  const int64_t p = setting;
  // Setting 0 gives 45 degrees, a slope just under 1 because kPi is slightly low; 240 gives 89
  // degrees and -100 gives 1, so the curve goes from steep to almost flat.
  const int64_t angle = p >= 0 ? 45 + (44 * p) / 240 : 45 + (44 * p) / 100;
  const float radians = static_cast<float>(static_cast<double>(angle) * kPi / 180.0);
  return static_cast<double>(static_cast<float>(std::tan(static_cast<double>(radians))));
}

void BuildColorTable(ColorTable* table, int brightness, int contrast, int tint, int saturation) {
  uint8_t* t = table->bytes;
  // Integer division drops the fraction toward zero: brightness 50 gives 12750 / 100 = 127, and
  // -50 gives -127.
  const int64_t s = static_cast<int64_t>(brightness) * 255 / 100;
  const double slope = ColorSlope(contrast);
  for (int i = 0; i < 256; ++i) {
    // Brightness saturates before contrast is applied, so inputs pushed past 0 or 255 share one
    // output whatever the slope.
    const double shifted = static_cast<double>(ClampI(i + s, 0, 255) - 128);
    t[512 + i] = blend::TruncClampByte(shifted * slope + 128.0);
  }
  // All three channels start from the same curve; the copies must precede the tint step, which
  // shifts each channel differently.
  std::memcpy(t + 256, t + 512, 256);
  std::memcpy(t, t + 512, 256);

  if (tint != 0) {
    const int64_t n = -3 * static_cast<int64_t>(tint) / 2;
    const float redAngle = static_cast<float>(static_cast<double>(n) * kPi / 100.0);
    const float blueAngle = static_cast<float>(static_cast<double>(tint) * kPi * 0.5 / 100.0);
    const int64_t kR = TruncF(static_cast<float>(std::sin(static_cast<double>(redAngle))) * -90.0f);
    const int64_t kB = TruncF(static_cast<float>(std::sin(static_cast<double>(blueAngle))) * 110.0f);
    // Green moves against the other two to offset part of their shift. Tint 50 gives kR = 63 and
    // kB = 77, so kG = -15 - 25 = -40: red and blue drop while green rises by 40.
    const int64_t kG = -kB / 5 - (2 * kR) / 5;
    for (int i = 0; i < 256; ++i) {
      t[512 + i] = static_cast<uint8_t>(ClampI(t[512 + i] - kR, 0, 255));
      t[256 + i] = static_cast<uint8_t>(ClampI(t[256 + i] - kG, 0, 255));
      t[i] = static_cast<uint8_t>(ClampI(t[i] - kB, 0, 255));
    }
  }

  // Runs last because the blocks are derived from the finished, tinted base curves. With
  // saturation 0 a nonzero mode in ApplyColorTable reads whatever the blocks already held.
  if (saturation != 0) {
    const double slope2 = ColorSlope(saturation);
    for (int n = 0; n < 64; ++n) {
      uint8_t* block = t + ColorTable::kBlockBytes * (n + 1);
      // Distances from the pivot are scaled by the slope, so values near the segment's own grey
      // barely move while distant ones spread or shrink. Grey 100 has index 400 >> 4 = 25 and
      // pivot 100.
      const int pivot = 4 * n;
      for (int i = 0; i < 768; ++i)
        block[i] = blend::TruncClampByte(static_cast<double>(t[i] - pivot) * slope2 + pivot);
    }
  }
}

void ApplyColorTable(uint8_t* frame, int width, int height, const ColorTable& table, int mode) {
  const std::size_t pixels = PixelCount(width, height);
  const uint8_t* t = table.bytes;
  for (std::size_t p = 0; p < pixels; ++p) {
    uint8_t* px = frame + p * 4;
    const uint32_t b = px[0], g = px[1], r = px[2];
    // The largest sum is 4 * 255 = 1020, and 1020 >> 4 is 63, so the index stops at block 64, the
    // last one.
    const uint8_t* block = mode == 0 ? t : t + ColorTable::kBlockBytes * (((b + 2 * g + r) >> 4) + 1);
    px[0] = block[b];
    px[1] = block[256 + g];
    px[2] = block[512 + r];
  }
}

void BrightnessContrastCurve(int contrast, int brightness, uint8_t curve[256]) {
  for (int i = 0; i < 256; ++i) {
    const int64_t b = ClampI(static_cast<int64_t>(i) + brightness, 0, 255);
    // Contrast 50 turns 200 into 128 + 150 * 72 / 100 = 236; contrast -100 flattens every entry to
    // 128.
    curve[i] = static_cast<uint8_t>(ClampI(128 + (100 + static_cast<int64_t>(contrast)) * (b - 128) / 100, 0, 255));
  }
}

void BrightnessContrast(VariantLevel level, uint8_t* frame, int contrast, int brightness, int /*reserved*/, int width,
                        int height) {
  uint8_t curve[256];
  BrightnessContrastCurve(contrast, brightness, curve);
  // The level only decides how many pixels are changed; the loop and its results are the same for
  // each level.
  const std::size_t pixels = GroupedPixels(level, PixelCount(width, height));
  for (std::size_t p = 0; p < pixels; ++p) {
    uint8_t* px = frame + p * 4;
    px[0] = curve[px[0]];
    px[1] = curve[px[1]];
    px[2] = curve[px[2]];
  }
}

}  // namespace lumoconv2
