// Fused SSE2 kernels of types 12 to 15 for whole 4-pixel groups.
//
// A type's steps that depend only on the channel byte x and its mask byte m
// collapse into 256 x 256 tables t[x * 256 + m], built once from the same
// per-byte formulas as the steps; the kernels then run, per chunk, one lookup
// pass and at most one more pass (a colour table or a fixed-point blend).
// With AVX2, the segment curves of types 12 and 13 are computed instead of
// looked up (layered_filters_avx2.cc) once their fit reproduces the table.
#include "common/cpu.h"
#include "engine/layered_filters.h"
#include "engine/layered_filters_impl.h"
#include "engine/layered_filters_linear.h"
#include "primitives/blend_impl.h"
#include "primitives/blend_ops.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>
#endif

#include <memory>

namespace lumoconv2 {
namespace {

using PairTable = std::unique_ptr<uint8_t[]>;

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

// Tables for bytes 0, 1, 2 and 3; a null entry keeps that byte.
struct PairTables {
  PairTable owned[4];
  const uint8_t* byChannel[4] = {nullptr, nullptr, nullptr, nullptr};
};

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

// Type 13, steps 1 to 4 of a grouped pixel: lighten and exclusion (family B),
// base curves, soft light at 0.4.
const PairTables& TintSoftLightPairs() {
  static const PairTables tables = PerChannel(TintSoftLightKey, [](int ch, int x, int m) {
    const int kLighten = blend::WeightRounded(0.4), kExclusion = blend::WeightRounded(0.2);
    const int cl = Channel(kTintSoftLightLighten, ch), ce = Channel(kTintSoftLightExclusion, ch);
    const int lit = kLighten > 254 ? blend::LightenFull(x, cl) : blend::LightenMix(x, cl, kLighten);
    const int ex = kExclusion > 254 ? blend::ExclusionBFull(lit, ce) : blend::ExclusionBMix(lit, ce, kExclusion);
    return SoftFixed(TintSoftLightBaseTable().bytes[256 * ch + ex], m, 0.4);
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

const uint8_t* TintSoftDarkenCurve() {
  static const struct Curve {
    uint8_t bytes[256];
    Curve() { BrightnessContrastCurve(25, -5, bytes); }
  } curve;
  return curve.bytes;
}

// Type 14, steps 1 to 3: exclusion (family A), brightness and contrast, soft light at 0.5.
const PairTables& TintSoftDarkenPairs() {
  static const PairTables tables = PerChannel(TintSoftDarkenKey, [](int ch, int x, int m) {
    const int k = blend::WeightTrunc(0.2), c = Channel(kTintSoftDarkenExclusion, ch);
    return SoftFixed(TintSoftDarkenCurve()[k > 255 ? blend::ExclusionAFull(x, c) : blend::ExclusionAMix(x, c, k)], m,
                     0.5);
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
    uint8_t curve[256];
    BrightnessContrastCurve(15, -10, curve);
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

// One table on bytes 0..2, byte 3 kept.
template <class F>
PairTables SameForColourChannels(F value) {
  PairTables t;
  t.owned[0] = BuildPairs(value);
  t.byChannel[0] = t.byChannel[1] = t.byChannel[2] = t.owned[0].get();
  return t;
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
    uint8_t curve[256];
    BrightnessContrastCurve(15, -10, curve);
    return SameForColourChannels([&curve](int x, int m) {
      const int y = curve[x];
      const int soft = blend::PlainStore(blend::SoftLightValue(y, m), y, 1.0);
      const int over = blend::PlainStore(blend::OverlayValue(soft, m), soft, 0.3);
      return blend::ScreenPlain(over, m, 0.3, 1.0 - 0.3);
    });
  }();
  return tables;
}

// The 64 segment blocks of an untinted colour table, looked up as
// curves[n * 256 + value]: without tint the three base curves are copies, so
// each block holds one curve three times, and the one 16 KB curve set stays in
// the first-level cache. (The implementation check compares every type with
// its steps, which read the full table.)
struct SegmentCurves {
  std::unique_ptr<uint8_t[]> curves;

  explicit SegmentCurves(const ColorTable& table) : curves(new uint8_t[64 * 256]) {
    for (int n = 0; n < 64; ++n)
      for (int i = 0; i < 256; ++i) curves[n * 256 + i] = table.bytes[(n + 1) * ColorTable::kBlockBytes + i];
  }
};

const SegmentCurves& CurveScreenSegments() {
  static const SegmentCurves curves(CurveScreenTable());
  return curves;
}

const SegmentCurves& TintSoftLightSegments() {
  static const SegmentCurves curves(TintSoftLightSegmentTable());
  return curves;
}

constexpr std::size_t kChunk = 2048;  // pixels per pass pair; a multiple of 4
constexpr std::size_t kDarkenBlock = 64;  // type 14's pass pair; a multiple of 8

#if LUMOCONV2_ARCH_X86

// Indexes x * 256 + m of the 16 bytes of four pixels: mask and frame bytes interleaved.
inline void PairIndexes(const uint8_t* px, const uint8_t* mk, uint16_t index[16]) {
  const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
  const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mk));
  _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_unpacklo_epi8(m, f));
  _mm_store_si128(reinterpret_cast<__m128i*>(index + 8), _mm_unpackhi_epi8(m, f));
}

// frame byte x of channel c becomes tables[c][x * 256 + m]; 4 pixels per step,
// byte 3 only with kAlpha.
template <bool kAlpha>
void PairLookupPass(uint8_t* frame, const uint8_t* mask, std::size_t pixels, const uint8_t* const tables[4]) {
  alignas(16) uint16_t index[16];
  const uint8_t* const t0 = tables[0];
  const uint8_t* const t1 = tables[1];
  const uint8_t* const t2 = tables[2];
  const uint8_t* const t3 = tables[3];
  for (std::size_t i = 0; i < pixels; i += 4) {
    uint8_t* px = frame + i * 4;
    PairIndexes(px, mask + i * 4, index);
    for (int j = 0; j < 16; j += 4) {
      px[j] = t0[index[j]];
      px[j + 1] = t1[index[j + 1]];
      px[j + 2] = t2[index[j + 2]];
      if (kAlpha) px[j + 3] = t3[index[j + 3]];
    }
  }
}

void PairLookupPass(uint8_t* frame, const uint8_t* mask, std::size_t pixels, const uint8_t* const tables[4]) {
  tables[3] ? PairLookupPass<true>(frame, mask, pixels, tables) : PairLookupPass<false>(frame, mask, pixels, tables);
}

// Luma-segment colour table on four pixels per step: the block offsets
// ((B + 2G + R) >> 4) * 256 formed in vector lanes, lookups scalar.
void SegmentPass(uint8_t* frame, std::size_t pixels, const SegmentCurves& segments) {
  const uint8_t* const curves = segments.curves.get();
  const __m128i zero = _mm_setzero_si128();
  const __m128i weights = _mm_set_epi16(0, 1, 2, 1, 0, 1, 2, 1);
  alignas(16) uint32_t offset[8];
  for (std::size_t i = 0; i < pixels; i += 4) {
    uint8_t* px = frame + i * 4;
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
    // per pixel: lanes (B + 2G, R) -> B + 2G + R in the even 32-bit lanes
    auto blocks = [&](__m128i pair) {
      const __m128i sum = _mm_add_epi32(pair, _mm_srli_epi64(pair, 32));
      return _mm_slli_epi32(_mm_srli_epi32(sum, 4), 8);
    };
    _mm_store_si128(reinterpret_cast<__m128i*>(offset), blocks(_mm_madd_epi16(_mm_unpacklo_epi8(f, zero), weights)));
    _mm_store_si128(reinterpret_cast<__m128i*>(offset + 4), blocks(_mm_madd_epi16(_mm_unpackhi_epi8(f, zero), weights)));
    for (int j = 0; j < 4; ++j) {
      uint8_t* p = px + 4 * j;
      const uint8_t* curve = curves + offset[2 * j];
      const uint8_t b = p[0], g = p[1], r = p[2];
      p[0] = curve[b];
      p[1] = curve[g];
      p[2] = curve[r];
    }
  }
}

#endif

}  // namespace

void PrepareLayeredGroups(int type) {
  switch (type) {
    case 12:
      (void)ScreenPlainPairs();
      (void)CurveScreenSegments();
      (void)CurveScreenLinear();
      break;
    case 13:
      (void)TintSoftLightSegments();
      (void)TintSoftLightPairs();
      (void)TintSoftLightPlainPairs();
      (void)TintSoftLightLinear();
      break;
    case 14:
      (void)TintSoftDarkenPairs();
      (void)TintSoftDarkenPlainPairs();
      (void)DarkenPlainPairs();
      break;
    case 15:
      (void)SoftOverlayScreenPairs();
      (void)SoftOverlayScreenPlainPairs();
      break;
    default:
      break;
  }
}

#if LUMOCONV2_ARCH_X86

namespace {

// The fused passes over whole 4-pixel groups; with kAvx2 the steps that have an
// exact linear form run in AVX2 over whole groups of 8 first.
template <bool kAvx2>
void CurveScreenGroups(bool plain, uint8_t* frame, const uint8_t* mask, std::size_t pixels) {
  std::size_t start = 0;
  if (kAvx2 && CurveScreenLinear().exact) {
    start = pixels & ~std::size_t{7};
    LinearCurveScreen_avx2(CurveScreenLinear(), plain, frame, mask, start);
  }
  const SegmentCurves& table = CurveScreenSegments();
  const PairTables* screen = plain ? &ScreenPlainPairs() : nullptr;
  for (; start < pixels; start += kChunk) {
    const std::size_t n = pixels - start < kChunk ? pixels - start : kChunk;
    SegmentPass(frame + start * 4, n, table);
    if (screen)
      PairLookupPass(frame + start * 4, mask + start * 4, n, screen->byChannel);
    else
      blend::MaskOpRun_sse2(blend::MaskOp::kScreen, true, 256, frame + start * 4, mask + start * 4, n * 4);
  }
}

template <bool kAvx2>
void TintSoftLightGroups(bool plain, uint8_t* frame, const uint8_t* mask, std::size_t pixels) {
  const PairTables& pairs = plain ? TintSoftLightPlainPairs() : TintSoftLightPairs();
  const uint8_t* const t0 = pairs.byChannel[0];
  const uint8_t* const t1 = pairs.byChannel[1];
  const uint8_t* const t2 = pairs.byChannel[2];
  const uint8_t* const segments = TintSoftLightSegments().curves.get();
  std::size_t i = 0;
  if (kAvx2 && TintSoftLightLinear().exact) {
    // steps 1 to 4 by look-ups into the frame, then the segment curves by arithmetic
    for (const std::size_t whole = pixels & ~std::size_t{7}; i < whole; i += kChunk) {
      const std::size_t n = whole - i < kChunk ? whole - i : kChunk;
      PairLookupPass<false>(frame + i * 4, mask + i * 4, n, pairs.byChannel);
      LinearSegments_avx2(TintSoftLightLinear(), frame + i * 4, n);
    }
    i = pixels & ~std::size_t{7};
  }
  alignas(16) uint16_t index[16];
  for (; i < pixels; i += 4) {
    uint8_t* px = frame + i * 4;
    PairIndexes(px, mask + i * 4, index);
    for (int j = 0; j < 16; j += 4) {
      const unsigned b = t0[index[j]], g = t1[index[j + 1]], r = t2[index[j + 2]];
      const uint8_t* curve = segments + 256 * ((b + 2 * g + r) >> 4);
      px[j] = curve[b];
      px[j + 1] = curve[g];
      px[j + 2] = curve[r];
    }
  }
}

template <bool kAvx2>
void TintSoftDarkenGroups(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                          std::size_t pixels) {
  const PairTables& pairs = plain ? TintSoftDarkenPlainPairs() : TintSoftDarkenPairs();
  const PairTables* darken = plain ? &DarkenPlainPairs() : nullptr;
  // The fixed darken follows the look-ups block by block, so that the loads of
  // mask 2 overlap the look-ups of the next block.
  const std::size_t chunk = darken ? kChunk : kDarkenBlock;
  for (std::size_t start = 0; start < pixels; start += chunk) {
    const std::size_t n = pixels - start < chunk ? pixels - start : chunk;
    PairLookupPass(frame + start * 4, mask1 + start * 4, n, pairs.byChannel);
    if (darken) {
      PairLookupPass(frame + start * 4, mask2 + start * 4, n, darken->byChannel);
    } else {
      const std::size_t wide = kAvx2 ? n & ~std::size_t{7} : 0;
      if (wide) DarkenFixed_avx2(frame + start * 4, mask2 + start * 4, wide);
      blend::MaskOpRun_sse2(blend::MaskOp::kDarken, true, 0, frame + (start + wide) * 4, mask2 + (start + wide) * 4,
                            (n - wide) * 4);
    }
  }
}

void SoftOverlayScreenGroups(bool plain, uint8_t* frame, const uint8_t* mask, std::size_t pixels) {
  PairLookupPass(frame, mask, pixels, (plain ? SoftOverlayScreenPlainPairs() : SoftOverlayScreenPairs()).byChannel);
}

std::size_t WholeGroups(std::size_t pixels) { return pixels & ~std::size_t{3}; }

}  // namespace

std::size_t CurveScreenGroups_sse2(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t*,
                                   std::size_t pixels) {
  CurveScreenGroups<false>(plain, frame, mask1, WholeGroups(pixels));
  return WholeGroups(pixels);
}
std::size_t CurveScreenGroups_avx2(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t*,
                                   std::size_t pixels) {
  CurveScreenGroups<true>(plain, frame, mask1, WholeGroups(pixels));
  return WholeGroups(pixels);
}
std::size_t TintSoftLightGroups_sse2(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t*,
                                     std::size_t pixels) {
  TintSoftLightGroups<false>(plain, frame, mask1, WholeGroups(pixels));
  return WholeGroups(pixels);
}
std::size_t TintSoftLightGroups_avx2(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t*,
                                     std::size_t pixels) {
  TintSoftLightGroups<true>(plain, frame, mask1, WholeGroups(pixels));
  return WholeGroups(pixels);
}
std::size_t TintSoftDarkenGroups_sse2(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                      std::size_t pixels) {
  TintSoftDarkenGroups<false>(plain, frame, mask1, mask2, WholeGroups(pixels));
  return WholeGroups(pixels);
}
std::size_t TintSoftDarkenGroups_avx2(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                      std::size_t pixels) {
  TintSoftDarkenGroups<true>(plain, frame, mask1, mask2, WholeGroups(pixels));
  return WholeGroups(pixels);
}
std::size_t SoftOverlayScreenGroups_sse2(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t*,
                                         std::size_t pixels) {
  SoftOverlayScreenGroups(plain, frame, mask1, WholeGroups(pixels));
  return WholeGroups(pixels);
}

#endif

}  // namespace lumoconv2
