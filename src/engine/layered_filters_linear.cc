/*
 * Turns a colour table into two integer weights by search: starting from each rounded slope, it
 * tries nearby weights until one reproduces the table bytes. The base weight comes first, since
 * the segment search takes base bytes as input. If either search fails, exact stays false and
 * callers keep to look-ups.
 */
#include "engine/layered_filters_linear.h"

#include <cmath>

#include "engine/layered_filters.h"
#include "primitives/blend_ops.h"

namespace lumoconv2 {
namespace {

constexpr int kShift = 14;

int ClampByte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// floor(d * f / 2^14), for |d| <= 255 the high half of the 16-bit product 4d * f.
int Scaled(int d, int f) { return blend::FloorShift(d * f, kShift); }

// The first weight next to slope * 2^14 (within 0..32767) that `fits`.
template <class Fits>
bool FitWeight(double slope, Fits fits, int* weight) {
  if (!(slope >= 0.0 && slope < 2.0)) return false;
  const long nearest = std::lround(slope * (1 << kShift));
  for (int step = 0; step <= 8; ++step) {
    // Steps 0 to 8 try distances 0, +1, -1, +2, -2 up to +4, -4, so the closest fitting weight
    // wins.
    const long f = nearest + (step % 2 ? (step + 1) / 2 : -(step / 2));
    if (f < 0 || f > 32767) continue;
    if (fits(static_cast<int>(f))) {
      *weight = static_cast<int>(f);
      return true;
    }
  }
  return false;
}

}  // namespace

int LinearCurves::Base(int v) const { return ClampByte(128 + Scaled(ClampByte(v + offset) - 128, base)); }

int LinearCurves::Segment(int n, int b) const { return ClampByte(4 * n + Scaled(b - 4 * n, segment)); }

LinearCurves FitLinearCurves(const ColorTable& table, int brightness, int contrast, int saturation) {
  LinearCurves c;
  // Truncates toward zero: brightness 10 gives 2550 / 100 = 25.
  c.offset = static_cast<int>(static_cast<int64_t>(brightness) * 255 / 100);
  if (saturation == 0 || c.offset < -255 || c.offset > 255) return c;
  const uint8_t* t = table.bytes;
  const bool baseFits = FitWeight(ColorSlope(contrast), [&](int f) {
    LinearCurves trial = c;
    trial.base = f;
    // Three 256-byte curves must match one weight, so a table whose curves differ fails here.
    for (int i = 0; i < 768; ++i)
      if (trial.Base(i & 255) != t[i]) return false;
    return true;
  }, &c.base);
  const bool segmentFits = baseFits && FitWeight(ColorSlope(saturation), [&](int f) {
    LinearCurves trial = c;
    trial.segment = f;
    for (int n = 0; n < 64; ++n)
      for (int i = 0; i < 768; ++i)
        if (trial.Segment(n, t[i]) != t[ColorTable::kBlockBytes * (n + 1) + i]) return false;
    return true;
  }, &c.segment);
  c.exact = baseFits && segmentFits;
  // After a failed base search c.base is still 0, each raw value is 128 and this stays true, so it
  // means something only together with exact.
  c.baseInRange = true;
  for (int v = 0; v < 256; ++v) {
    const int raw = 128 + Scaled(ClampByte(v + c.offset) - 128, c.base);
    if (raw < 0 || raw > 255) c.baseInRange = false;
  }
  return c;
}

const LinearCurves& CurveScreenLinear() {
  static const LinearCurves curves = FitLinearCurves(CurveScreenTable(), 10, 10, 10);
  return curves;
}

const LinearCurves& TintSoftLightLinear() {
  static const LinearCurves curves = FitLinearCurves(TintSoftLightSegmentTable(), 0, 0, 99);
  return curves;
}

}  // namespace lumoconv2
