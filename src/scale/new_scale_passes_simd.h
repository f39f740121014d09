// The scale kernels, written once over an ISA description (V): at 1 and 3
// bytes per pixel, blends in vectors of 16 positions per 128-bit lane, then
// transposes in registers; at 4 bytes per pixel, 4 positions per lane
// transposed as dwords. Included by the per-ISA files only (SSE2, AVX2,
// AVX-512, Advanced SIMD); everything has internal linkage, so each file gets
// its own copy compiled with its flags.
//
// V provides: Vec, Weight, kLanes; MakeWeight(a, b); Load(ptr, lanes) (lane l
// from ptr + l * laneBytes, laneBytes given per call); Blend(p, q, w) =
// (p * a + q * b) >> 6 per byte; Expand3(w) (4 units of 3 bytes, bytes 0..11,
// into the low 3 bytes of each dword); Compress3(v) (the inverse, bytes 12..15
// zero); the lane-local unpacks below; and StoreLanes for 16/12/8... bytes.
#ifndef LUMOCONV2_SCALE_NEW_SCALE_PASSES_SIMD_H
#define LUMOCONV2_SCALE_NEW_SCALE_PASSES_SIMD_H

#include "common/cpu.h"
#include "scale/new_scale_passes.h"

#if LUMOCONV2_ARCH_X86 || LUMOCONV2_ARCH_ARM64

namespace lumoconv2 {
namespace {

// Positions per tile of a long run at 4 bytes per pixel (the vertical pass).
constexpr unsigned kLongRunTile = 256;

// Calls step(k, t) for lines k..k+3 at the positions t.. of one vector step
// (Step positions), over lines 0..lines-1 and positions 0..whole-1. Long runs
// go in tiles: each group of 4 lines crosses a tile before the next, so that
// only the rows of its taps stream at a time while the tile's output (at most
// 32 lines x 256 pixels) stays in the first-level cache. Short runs (the
// horizontal pass) go position by position, so that each output row's bytes
// are written together.
template <unsigned Step, class F>
inline void ForEachStep4(unsigned lines, unsigned whole, F&& step) {
  if (whole <= kLongRunTile / 4) {
    for (unsigned t = 0; t < whole; t += Step)
      for (unsigned k = 0; k < lines; k += 4) step(k, t);
    return;
  }
  for (unsigned t0 = 0; t0 < whole; t0 += kLongRunTile) {
    const unsigned t1 = t0 + kLongRunTile < whole ? t0 + kLongRunTile : whole;
    for (unsigned k = 0; k < lines; k += 4)
      for (unsigned t = t0; t < t1; t += Step) step(k, t);
  }
}

// Transposes 16 x 16 bytes inside each 128-bit lane: byte j of r[i] goes to
// byte i of r[j].
template <class V>
inline void Transpose16x16(typename V::Vec* r) {
  using Vec = typename V::Vec;
  Vec a[16], b[16];
  for (int i = 0; i < 8; ++i) {
    a[2 * i] = V::Lo8(r[2 * i], r[2 * i + 1]);
    a[2 * i + 1] = V::Hi8(r[2 * i], r[2 * i + 1]);
  }
  // b[4q + s]: bytes 4s..4s+3 of rows 4q..4q+3, one dword per byte index.
  for (int q = 0; q < 4; ++q) {
    b[4 * q + 0] = V::Lo16(a[4 * q], a[4 * q + 2]);
    b[4 * q + 1] = V::Hi16(a[4 * q], a[4 * q + 2]);
    b[4 * q + 2] = V::Lo16(a[4 * q + 1], a[4 * q + 3]);
    b[4 * q + 3] = V::Hi16(a[4 * q + 1], a[4 * q + 3]);
  }
  // a[8o + u]: bytes 2u, 2u + 1 of rows 8o..8o+7, one qword per byte index.
  for (int o = 0; o < 2; ++o)
    for (int s = 0; s < 4; ++s) {
      a[8 * o + 2 * s] = V::Lo32(b[8 * o + s], b[8 * o + 4 + s]);
      a[8 * o + 2 * s + 1] = V::Hi32(b[8 * o + s], b[8 * o + 4 + s]);
    }
  for (int u = 0; u < 8; ++u) {
    r[2 * u] = V::Lo64(a[u], a[8 + u]);
    r[2 * u + 1] = V::Hi64(a[u], a[8 + u]);
  }
}

// Lines 0..lines-1 over positions [t0, t1), through the model's per-byte formula.
template <int B>
inline void ScaleLinesTail(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                           unsigned k0, unsigned k1, unsigned t0, unsigned t1, uint8_t* out,
                           std::size_t outStride) {
  for (unsigned t = t0; t < t1; ++t)
    for (unsigned k = k0; k < k1; ++k)
      for (unsigned c = 0; c < B; ++c)
        out[std::size_t{t} * outStride + k * B + c] = BlendTaps(p[k][t * B + c], q[k][t * B + c], a[k], b[k]);
}

// 1 byte per pixel: blocks of 16 lines x 16 * lanes positions, transposed in
// registers; the lines past the last whole 16 and the positions past the last
// whole 16 go through the model's formula.
template <class V>
inline void Block1(const uint8_t* const* p, const uint8_t* const* q, const typename V::Weight* w, unsigned k0,
                   unsigned t, int lanes, uint8_t* out, std::size_t outStride) {
  typename V::Vec r[16];
  for (int i = 0; i < 16; ++i)
    r[i] = V::Blend(V::Load(p[k0 + i] + t, 16, lanes), V::Load(q[k0 + i] + t, 16, lanes), w[k0 + i]);
  Transpose16x16<V>(r);
  uint8_t* o = out + std::size_t{t} * outStride + k0;
  for (int i = 0; i < 16; ++i) V::Store16(o + i * outStride, 16 * outStride, r[i], lanes);
}

template <class V>
inline void ScaleLines1(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                        unsigned lines, unsigned run, uint8_t* out, std::size_t outStride) {
  typename V::Weight w[kMaxScaleLines];
  for (unsigned k = 0; k < lines; ++k) w[k] = V::MakeWeight(a[k], b[k]);
  const unsigned whole = lines & ~15u;
  constexpr unsigned step = 16 * V::kLanes;
  unsigned t = 0;
  for (; t + step <= run; t += step)
    for (unsigned k = 0; k < whole; k += 16) Block1<V>(p, q, w, k, t, V::kLanes, out, outStride);
  if (V::kLanes > 1 && t + 16 <= run) {
    for (unsigned k = 0; k < whole; k += 16) Block1<V>(p, q, w, k, t, 1, out, outStride);
    t += 16;
  }
  ScaleLinesTail<1>(p, q, a, b, whole, lines, 0, t, out, outStride);
  ScaleLinesTail<1>(p, q, a, b, 0, lines, t, run, out, outStride);
}

// 3 bytes per pixel: groups of 4 lines x 16 * lanes positions. Each line's 48
// bytes per lane are blended, cut into 4 units per dword, transposed 4 x 4 as
// dwords and packed back to 12 bytes per position. Line groups go in rising
// order and store 16 bytes, the next group overwriting the 4 spare ones; the
// last group stores exactly 12.
template <class V>
inline void Group3(const uint8_t* const* p, const uint8_t* const* q, const typename V::Weight* w, unsigned k,
                   bool last, unsigned t, int lanes, uint8_t* out, std::size_t outStride) {
  using Vec = typename V::Vec;
  Vec e[4][4];  // e[line][g]: units 4g..4g+3 of line k + line
  for (int i = 0; i < 4; ++i) {
    const uint8_t* pk = p[k + i] + std::size_t{t} * 3;
    const uint8_t* qk = q[k + i] + std::size_t{t} * 3;
    const Vec r0 = V::Blend(V::Load(pk, 48, lanes), V::Load(qk, 48, lanes), w[k + i]);
    const Vec r1 = V::Blend(V::Load(pk + 16, 48, lanes), V::Load(qk + 16, 48, lanes), w[k + i]);
    const Vec r2 = V::Blend(V::Load(pk + 32, 48, lanes), V::Load(qk + 32, 48, lanes), w[k + i]);
    V::Expand3(r0, r1, r2, e[i]);
  }
  uint8_t* o = out + std::size_t{t} * outStride + std::size_t{k} * 3;
  const std::size_t laneOffset = 16 * outStride;
  for (int g = 0; g < 4; ++g) {
    const Vec t0 = V::Lo32(e[0][g], e[1][g]), t1 = V::Lo32(e[2][g], e[3][g]);
    const Vec t2 = V::Hi32(e[0][g], e[1][g]), t3 = V::Hi32(e[2][g], e[3][g]);
    const Vec c[4] = {V::Compress3(V::Lo64(t0, t1)), V::Compress3(V::Hi64(t0, t1)), V::Compress3(V::Lo64(t2, t3)),
                      V::Compress3(V::Hi64(t2, t3))};
    for (int j = 0; j < 4; ++j) {
      uint8_t* oj = o + (4 * g + j) * outStride;
      if (last) V::Store12(oj, laneOffset, c[j], lanes);
      else V::Store16(oj, laneOffset, c[j], lanes);
    }
  }
}

template <class V>
inline void ScaleLines3(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                        unsigned lines, unsigned run, uint8_t* out, std::size_t outStride) {
  typename V::Weight w[kMaxScaleLines];
  for (unsigned k = 0; k < lines; ++k) w[k] = V::MakeWeight(a[k], b[k]);
  constexpr unsigned step = 16 * V::kLanes;
  unsigned t = 0;
  for (; t + step <= run; t += step)
    for (unsigned k = 0; k < lines; k += 4) Group3<V>(p, q, w, k, k + 4 == lines, t, V::kLanes, out, outStride);
  if (V::kLanes > 1 && t + 16 <= run) {
    for (unsigned k = 0; k < lines; k += 4) Group3<V>(p, q, w, k, k + 4 == lines, t, 1, out, outStride);
    t += 16;
  }
  ScaleLinesTail<3>(p, q, a, b, 0, lines, t, run, out, outStride);
}

// 4 bytes per pixel: steps of 4 lines x 4 * lanes positions. The blends of the
// four lines are transposed as dwords inside each 128-bit lane, so lane l holds
// positions t + 4l .. t + 4l + 3 of the lines, stored 4 rows of `out` further
// on per lane. Returns how many positions it wrote: `run` rounded down to whole
// steps (the caller writes the rest).
template <class V>
inline unsigned ScaleLines4(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                            unsigned lines, unsigned run, uint8_t* out, std::size_t outStride) {
  typename V::Weight w[kMaxScaleLines];
  for (unsigned k = 0; k < lines; ++k) w[k] = V::MakeWeight(a[k], b[k]);
  constexpr unsigned step = 4 * V::kLanes;
  const std::size_t laneOffset = 4 * outStride;
  const unsigned whole = run / step * step;
  ForEachStep4<step>(lines, whole, [&](unsigned k, unsigned t) {
    const std::size_t off = std::size_t{t} * 4;
    uint8_t* o = out + std::size_t{t} * outStride + std::size_t{k} * 4;
    typename V::Vec r[4];  // r[m]: line k + m at the step's positions
    for (int m = 0; m < 4; ++m)
      r[m] = V::Blend(V::Load(p[k + m] + off, 16, V::kLanes), V::Load(q[k + m] + off, 16, V::kLanes), w[k + m]);
    // Row m of each lane gathers its position m of the 4 lines.
    const typename V::Vec t0 = V::Lo32(r[0], r[1]), t1 = V::Lo32(r[2], r[3]);
    const typename V::Vec t2 = V::Hi32(r[0], r[1]), t3 = V::Hi32(r[2], r[3]);
    V::Store16(o, laneOffset, V::Lo64(t0, t1), V::kLanes);
    V::Store16(o + outStride, laneOffset, V::Hi64(t0, t1), V::kLanes);
    V::Store16(o + 2 * outStride, laneOffset, V::Lo64(t2, t3), V::kLanes);
    V::Store16(o + 3 * outStride, laneOffset, V::Hi64(t2, t3), V::kLanes);
  });
  return whole;
}

}  // namespace
}  // namespace lumoconv2

#endif
#endif
