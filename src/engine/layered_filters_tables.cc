// The merged look-up tables of the fused kernels of types 12 to 15, built
// once per process from the same per-byte formulas as the steps.
#include "engine/layered_filters_groups.h"

#include "engine/layered_filters.h"
#include "engine/layered_filters_impl.h"
#include "engine/layered_filters_linear.h"
#include "primitives/blend.h"
#include "primitives/blend_ops.h"

namespace lumoconv2 {
namespace layered {
namespace {

int Channel(uint32_t colour, int ch) { return static_cast<int>((colour >> (8 * ch)) & 0xff); }

template <class F>
PairTable BuildPairs(F value) {
  PairTable t(new uint8_t[65536]);
  for (int x = 0; x < 256; ++x)
    for (int m = 0; m < 256; ++m) t[x * 256 + m] = value(x, m);
  return t;
}

uint8_t SoftFixed(int x, int m, double opacity) {
  return blend::SoftLightFixed(x, m, SqrtTable()[x], blend::WeightTrunc(opacity));
}

// One table per byte 0..2 from value(ch, x, m), byte 3 kept; a channel whose
// key(ch) equals the previous channel's shares that table.
template <class Key, class F>
PairTables PerChannel(Key key, F value) {
  PairTables t;
  for (int ch = 0; ch < 3; ++ch) {
    if (ch > 0 && key(ch) == key(ch - 1)) {
      t.byChannel[ch] = t.byChannel[ch - 1];
      continue;
    }
    t.owned[ch] = BuildPairs([&](int x, int m) { return value(ch, x, m); });
    t.byChannel[ch] = t.owned[ch].get();
  }
  return t;
}

// Type 13's tints of channel ch, as one key.
int TintSoftLightKey(int ch) {
  return Channel(kTintSoftLightLighten, ch) << 8 | Channel(kTintSoftLightExclusion, ch);
}
int TintSoftDarkenKey(int ch) { return Channel(kTintSoftDarkenExclusion, ch); }


// One table on bytes 0..2, byte 3 kept.
template <class F>
PairTables SameForColourChannels(F value) {
  PairTables t;
  t.owned[0] = BuildPairs(value);
  t.byChannel[0] = t.byChannel[1] = t.byChannel[2] = t.owned[0].get();
  return t;
}

// The map of byte c of a pixel.
const uint8_t* CurveOf(const ChannelCurves& curves, int c) {
  return c == 0 ? curves.blue : c == 1 ? curves.green : curves.red;
}

}  // namespace

namespace {

// Brightness and contrast curves (every channel the same).
template <int kBrightness, int kContrast>
const uint8_t* BrightnessContrastBytes() {
  static const struct Curve {
    uint8_t bytes[256];
    Curve() { BrightnessContrastCurve(kBrightness, kContrast, bytes); }
  } curve;
  return curve.bytes;
}

}  // namespace

int OpacityWeight(double opacity) { return blend::WeightTrunc(opacity); }

const uint8_t* TintSoftDarkenCurve() { return BrightnessContrastBytes<25, -5>(); }
const uint8_t* SoftOverlayScreenCurve() { return BrightnessContrastBytes<15, -10>(); }

const ChannelCurves& TintSoftLightTints() {
  static const ChannelCurves curves = [] {
    ChannelCurves t{};
    uint8_t* const maps[3] = {t.blue, t.green, t.red};
    const int kLighten = blend::WeightRounded(0.4), kExclusion = blend::WeightRounded(0.2);
    for (int ch = 0; ch < 3; ++ch) {
      const int cl = Channel(kTintSoftLightLighten, ch), ce = Channel(kTintSoftLightExclusion, ch);
      for (int x = 0; x < 256; ++x) {
        const int lit = kLighten > 254 ? blend::LightenFull(x, cl) : blend::LightenMix(x, cl, kLighten);
        const int ex = kExclusion > 254 ? blend::ExclusionBFull(lit, ce) : blend::ExclusionBMix(lit, ce, kExclusion);
        maps[ch][x] = TintSoftLightBaseTable().bytes[256 * ch + ex];
      }
    }
    return t;
  }();
  return curves;
}

const ChannelCurves& TintSoftDarkenTints() {
  static const ChannelCurves curves = [] {
    ChannelCurves t{};
    uint8_t* const maps[3] = {t.blue, t.green, t.red};
    const int k = blend::WeightTrunc(0.2);
    for (int ch = 0; ch < 3; ++ch) {
      const int c = Channel(kTintSoftDarkenExclusion, ch);
      for (int x = 0; x < 256; ++x)
        maps[ch][x] = TintSoftDarkenCurve()[k > 255 ? blend::ExclusionAFull(x, c) : blend::ExclusionAMix(x, c, k)];
    }
    return t;
  }();
  return curves;
}

// Type 13, steps 1 to 4 of a grouped pixel: lighten and exclusion (family B),
// base curves, soft light at 0.4.
const PairTables& TintSoftLightPairs() {
  static const PairTables tables = PerChannel(TintSoftLightKey, [](int ch, int x, int m) {
    return SoftFixed(CurveOf(TintSoftLightTints(), ch)[x], m, 0.4);
  });
  return tables;
}

// The plain kernel's steps 1 to 4, with the floating-point lighten and exclusion.
const PairTables& TintSoftLightPlainPairs() {
  static const PairTables tables = PerChannel(TintSoftLightKey, [](int ch, int x, int m) {
    const int lit = blend::LightenPlain(x, Channel(kTintSoftLightLighten, ch), 0.4);
    const int ex = blend::PlainStore(blend::ExclusionValue(lit, Channel(kTintSoftLightExclusion, ch)), lit, 0.2);
    return SoftFixed(TintSoftLightBaseTable().bytes[256 * ch + ex], m, 0.4);
  });
  return tables;
}

// Type 14, steps 1 to 3: exclusion (family A), brightness and contrast, soft light at 0.5.
const PairTables& TintSoftDarkenPairs() {
  static const PairTables tables = PerChannel(TintSoftDarkenKey, [](int ch, int x, int m) {
    return SoftFixed(CurveOf(TintSoftDarkenTints(), ch)[x], m, 0.5);
  });
  return tables;
}

// The plain kernel's steps 1 to 3 (the darken by mask 2 follows as a second lookup).
const PairTables& TintSoftDarkenPlainPairs() {
  static const PairTables tables = PerChannel(TintSoftDarkenKey, [](int ch, int x, int m) {
    const int c = Channel(kTintSoftDarkenExclusion, ch);
    const int y = TintSoftDarkenCurve()[blend::PlainStore(blend::ExclusionValue(x, c), x, 0.2)];
    return blend::PlainStore(blend::SoftLightValue(y, m), y, 0.5);
  });
  return tables;
}

// Type 15, all steps: brightness and contrast, soft light at 1.0, overlay and
// screen at 0.3 on bytes 0..2; byte 3 only overlay and screen.
const PairTables& SoftOverlayScreenPairs() {
  static const PairTables tables = [] {
    PairTables t;
    const uint8_t* curve = SoftOverlayScreenCurve();
    const int k = blend::WeightTrunc(0.3);
    auto overScreen = [k](int v, int m) {
      const int o = k > 255 ? blend::OverlayFull(v, m) : blend::OverlayMix(v, m, k);
      return k > 255 ? blend::ScreenFull(o, m) : blend::ScreenMix(o, m, k);
    };
    t.owned[0] = BuildPairs([&](int x, int m) { return overScreen(SoftFixed(curve[x], m, 1.0), m); });
    t.owned[3] = BuildPairs([&](int a, int m) { return overScreen(a, m); });
    t.byChannel[0] = t.byChannel[1] = t.byChannel[2] = t.owned[0].get();
    t.byChannel[3] = t.owned[3].get();
    return t;
  }();
  return tables;
}

const PairTables& DarkenPlainPairs() {
  static const PairTables tables = SameForColourChannels([](int x, int m) { return blend::DarkenPlain(x, m); });
  return tables;
}

const PairTables& ScreenPlainPairs() {
  static const PairTables tables =
      SameForColourChannels([](int x, int m) { return blend::ScreenPlain(x, m, 1.0, 1.0 - 1.0); });
  return tables;
}

const PairTables& SoftOverlayScreenPlainPairs() {
  static const PairTables tables = [] {
    const uint8_t* curve = SoftOverlayScreenCurve();
    return SameForColourChannels([curve](int x, int m) {
      const int y = curve[x];
      const int soft = blend::PlainStore(blend::SoftLightValue(y, m), y, 1.0);
      const int over = blend::PlainStore(blend::OverlayValue(soft, m), soft, 0.3);
      return blend::ScreenPlain(over, m, 0.3, 1.0 - 0.3);
    });
  }();
  return tables;
}

const SegmentCurves& CurveScreenSegments() {
  static const SegmentCurves curves(CurveScreenTable());
  return curves;
}

const SegmentCurves& TintSoftLightSegments() {
  static const SegmentCurves curves(TintSoftLightSegmentTable());
  return curves;
}

}  // namespace layered

void PrepareLayeredGroups(int type) {
  switch (type) {
    case 12:
      (void)layered::ScreenPlainPairs();
      (void)layered::CurveScreenSegments();
      (void)CurveScreenLinear();
      break;
    case 13:
      (void)layered::TintSoftLightSegments();
      (void)layered::TintSoftLightTints();
      (void)layered::TintSoftLightPairs();
      (void)layered::TintSoftLightPlainPairs();
      (void)TintSoftLightLinear();
      break;
    case 14:
      (void)layered::TintSoftDarkenTints();
      (void)layered::TintSoftDarkenPairs();
      (void)layered::TintSoftDarkenPlainPairs();
      (void)layered::DarkenPlainPairs();
      break;
    case 15:
      (void)layered::SoftOverlayScreenCurve();
      (void)layered::SoftOverlayScreenPairs();
      (void)layered::SoftOverlayScreenPlainPairs();
      break;
    default:
      break;
  }
}

}  // namespace lumoconv2
