// The fused kernels of types 12 to 15 over whole 4-pixel groups, written once
// over a lane struct of the vector level.
//
// A type's steps that depend only on the channel byte x and its mask byte m
// collapse into 256 x 256 tables t[x * 256 + m], built once from the same
// per-byte formulas as the steps (layered_filters_tables.cc); the kernels then
// run, per chunk, one lookup pass and at most one more pass (a colour table or
// a fixed-point blend). The lanes form the look-up indexes and run the
// fixed-point blends; the look-ups themselves are per byte. Lanes with linear
// runs (SSSE3, AVX2) compute the segment curves of types 12 and 13 instead of
// looking them up, once their fit reproduces the table.
//
// A lane struct provides, over whole 4-pixel groups:
//   static constexpr std::size_t kLinearStep;  // 0, or the pixel step of these two:
//   static void LinearCurveScreen(const LinearCurves&, bool plain, uint8_t* frame, const uint8_t* mask,
//                                 std::size_t pixels);
//   static void LinearSegments(const LinearCurves&, uint8_t* frame, std::size_t pixels);
//     // the segment curves by arithmetic (layered_filters_linear.h) over whole
//     // steps; needed only when kLinearStep is not 0
//   static void PairIndexes(const uint8_t* px, const uint8_t* mk, uint16_t index[16]);
//     // index[i] = px[i] * 256 + mk[i] for the 16 bytes of four pixels
//   static void SegmentBlocks(const uint8_t* px, uint32_t offset[4]);
//     // offset[j] = ((B + 2G + R) >> 4) * 256 of pixel j
//   static void ScreenFull(uint8_t* frame, const uint8_t* mask, std::size_t bytes);
//     // blend::ScreenFull on every byte
//   static void DarkenFixed(uint8_t* frame, const uint8_t* mask, std::size_t bytes);
//     // blend::DarkenFixed on every byte
#ifndef LUMOCONV2_ENGINE_LAYERED_FILTERS_GROUPS_H
#define LUMOCONV2_ENGINE_LAYERED_FILTERS_GROUPS_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/curve_tables.h"
#include "engine/layered_filters_linear.h"
#include "primitives/color_table.h"

namespace lumoconv2::layered {

using PairTable = std::unique_ptr<uint8_t[]>;

// Tables for bytes 0, 1, 2 and 3; a null entry keeps that byte.
struct PairTables {
  PairTable owned[4];
  const uint8_t* byChannel[4] = {nullptr, nullptr, nullptr, nullptr};
};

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

// The SIMD kernels' steps before the soft light, byte by byte: type 13's
// lighten, exclusion (family B) and base curves; type 14's exclusion (family A)
// and brightness and contrast.
const ChannelCurves& TintSoftLightTints();
const ChannelCurves& TintSoftDarkenTints();
// blend::WeightTrunc out of line, for files built for wider instruction sets
// (a copy of the inline function compiled there could serve narrower paths).
int OpacityWeight(double opacity);
// Type 14's and type 15's brightness and contrast curves.
const uint8_t* TintSoftDarkenCurve();
const uint8_t* SoftOverlayScreenCurve();

// Type 13, steps 1 to 4 of a grouped pixel: lighten and exclusion (family B),
// base curves, soft light at 0.4; and the plain kernel's, with the
// floating-point lighten and exclusion.
const PairTables& TintSoftLightPairs();
const PairTables& TintSoftLightPlainPairs();
// Type 14, steps 1 to 3: exclusion (family A), brightness and contrast, soft
// light at 0.5; the plain kernel's darken by mask 2 follows as a second lookup.
const PairTables& TintSoftDarkenPairs();
const PairTables& TintSoftDarkenPlainPairs();
const PairTables& DarkenPlainPairs();
// Type 15, all steps (byte 3 only overlay and screen), and the plain kernel's.
const PairTables& SoftOverlayScreenPairs();
const PairTables& SoftOverlayScreenPlainPairs();
// Type 12's plain screen at opacity 1.0.
const PairTables& ScreenPlainPairs();
// The segment curves of the tables of types 12 and 13.
const SegmentCurves& CurveScreenSegments();
const SegmentCurves& TintSoftLightSegments();

constexpr std::size_t kChunk = 2048;      // pixels per pass pair; a multiple of 8
constexpr std::size_t kDarkenBlock = 64;  // type 14's pass pair; a multiple of 8

// frame byte x of channel c becomes tables[c][x * 256 + m]; 4 pixels per step,
// byte 3 only with kAlpha.
template <class Lanes, bool kAlpha>
void PairLookupPass(uint8_t* frame, const uint8_t* mask, std::size_t pixels, const uint8_t* const tables[4]) {
  alignas(16) uint16_t index[16];
  const uint8_t* const t0 = tables[0];
  const uint8_t* const t1 = tables[1];
  const uint8_t* const t2 = tables[2];
  const uint8_t* const t3 = tables[3];
  for (std::size_t i = 0; i < pixels; i += 4) {
    uint8_t* px = frame + i * 4;
    Lanes::PairIndexes(px, mask + i * 4, index);
    for (int j = 0; j < 16; j += 4) {
      px[j] = t0[index[j]];
      px[j + 1] = t1[index[j + 1]];
      px[j + 2] = t2[index[j + 2]];
      if (kAlpha) px[j + 3] = t3[index[j + 3]];
    }
  }
}

template <class Lanes>
void PairLookupPass(uint8_t* frame, const uint8_t* mask, std::size_t pixels, const uint8_t* const tables[4]) {
  tables[3] ? PairLookupPass<Lanes, true>(frame, mask, pixels, tables)
            : PairLookupPass<Lanes, false>(frame, mask, pixels, tables);
}

// Luma-segment colour table on four pixels per step: block offsets from the
// lanes, lookups per byte.
template <class Lanes>
void SegmentPass(uint8_t* frame, std::size_t pixels, const SegmentCurves& segments) {
  const uint8_t* const curves = segments.curves.get();
  alignas(16) uint32_t offset[4];
  for (std::size_t i = 0; i < pixels; i += 4) {
    uint8_t* px = frame + i * 4;
    Lanes::SegmentBlocks(px, offset);
    for (int j = 0; j < 4; ++j) {
      uint8_t* p = px + 4 * j;
      const uint8_t* curve = curves + offset[j];
      const uint8_t b = p[0], g = p[1], r = p[2];
      p[0] = curve[b];
      p[1] = curve[g];
      p[2] = curve[r];
    }
  }
}

// The fused passes; `pixels` is a multiple of 4.
template <class Lanes>
void CurveScreenGroups(bool plain, uint8_t* frame, const uint8_t* mask, std::size_t pixels) {
  std::size_t start = 0;
  if constexpr (Lanes::kLinearStep != 0) {
    if (CurveScreenLinear().exact) {
      start = pixels - pixels % Lanes::kLinearStep;
      Lanes::LinearCurveScreen(CurveScreenLinear(), plain, frame, mask, start);
    }
  }
  const SegmentCurves& table = CurveScreenSegments();
  const PairTables* screen = plain ? &ScreenPlainPairs() : nullptr;
  for (; start < pixels; start += kChunk) {
    const std::size_t n = pixels - start < kChunk ? pixels - start : kChunk;
    SegmentPass<Lanes>(frame + start * 4, n, table);
    if (screen)
      PairLookupPass<Lanes>(frame + start * 4, mask + start * 4, n, screen->byChannel);
    else
      Lanes::ScreenFull(frame + start * 4, mask + start * 4, n * 4);
  }
}

template <class Lanes>
void TintSoftLightGroups(bool plain, uint8_t* frame, const uint8_t* mask, std::size_t pixels) {
  const PairTables& pairs = plain ? TintSoftLightPlainPairs() : TintSoftLightPairs();
  const uint8_t* const t0 = pairs.byChannel[0];
  const uint8_t* const t1 = pairs.byChannel[1];
  const uint8_t* const t2 = pairs.byChannel[2];
  const uint8_t* const segments = TintSoftLightSegments().curves.get();
  std::size_t i = 0;
  if constexpr (Lanes::kLinearStep != 0) {
    if (TintSoftLightLinear().exact) {
      // steps 1 to 4 by look-ups into the frame, then the segment curves by arithmetic
      const std::size_t whole = pixels - pixels % Lanes::kLinearStep;
      for (; i < whole; i += kChunk) {
        const std::size_t n = whole - i < kChunk ? whole - i : kChunk;
        PairLookupPass<Lanes, false>(frame + i * 4, mask + i * 4, n, pairs.byChannel);
        Lanes::LinearSegments(TintSoftLightLinear(), frame + i * 4, n);
      }
      i = whole;
    }
  }
  alignas(16) uint16_t index[16];
  for (; i < pixels; i += 4) {
    uint8_t* px = frame + i * 4;
    Lanes::PairIndexes(px, mask + i * 4, index);
    for (int j = 0; j < 16; j += 4) {
      const unsigned b = t0[index[j]], g = t1[index[j + 1]], r = t2[index[j + 2]];
      const uint8_t* curve = segments + 256 * ((b + 2 * g + r) >> 4);
      px[j] = curve[b];
      px[j + 1] = curve[g];
      px[j + 2] = curve[r];
    }
  }
}

template <class Lanes>
void TintSoftDarkenGroups(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                          std::size_t pixels) {
  const PairTables& pairs = plain ? TintSoftDarkenPlainPairs() : TintSoftDarkenPairs();
  const PairTables* darken = plain ? &DarkenPlainPairs() : nullptr;
  // The fixed darken follows the look-ups block by block, so that the loads of
  // mask 2 overlap the look-ups of the next block.
  const std::size_t chunk = darken ? kChunk : kDarkenBlock;
  for (std::size_t start = 0; start < pixels; start += chunk) {
    const std::size_t n = pixels - start < chunk ? pixels - start : chunk;
    PairLookupPass<Lanes>(frame + start * 4, mask1 + start * 4, n, pairs.byChannel);
    if (darken) {
      PairLookupPass<Lanes>(frame + start * 4, mask2 + start * 4, n, darken->byChannel);
    } else {
      Lanes::DarkenFixed(frame + start * 4, mask2 + start * 4, n * 4);
    }
  }
}

template <class Lanes>
void SoftOverlayScreenGroups(bool plain, uint8_t* frame, const uint8_t* mask, std::size_t pixels) {
  PairLookupPass<Lanes>(frame, mask, pixels,
                        (plain ? SoftOverlayScreenPlainPairs() : SoftOverlayScreenPairs()).byChannel);
}

// The implementations with the LayeredGroupsFn signature: the fused pass of
// the type over the whole 4-pixel groups, returning how many pixels it ran.
template <class Lanes>
std::size_t CurveScreenWhole(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t*, std::size_t pixels) {
  pixels &= ~std::size_t{3};
  CurveScreenGroups<Lanes>(plain, frame, mask1, pixels);
  return pixels;
}
template <class Lanes>
std::size_t TintSoftLightWhole(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t*, std::size_t pixels) {
  pixels &= ~std::size_t{3};
  TintSoftLightGroups<Lanes>(plain, frame, mask1, pixels);
  return pixels;
}
template <class Lanes>
std::size_t TintSoftDarkenWhole(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                std::size_t pixels) {
  pixels &= ~std::size_t{3};
  TintSoftDarkenGroups<Lanes>(plain, frame, mask1, mask2, pixels);
  return pixels;
}
template <class Lanes>
std::size_t SoftOverlayScreenWhole(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t*,
                                   std::size_t pixels) {
  pixels &= ~std::size_t{3};
  SoftOverlayScreenGroups<Lanes>(plain, frame, mask1, pixels);
  return pixels;
}

}  // namespace lumoconv2::layered

#endif
