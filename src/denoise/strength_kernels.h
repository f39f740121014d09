// Kernels of the strength-controlled denoiser: soft-threshold weights derived
// from the noise level, the motion-compensated temporal blend of one block, the
// gated 3x3 spatial smoothing of one row, and block SADs.
//
// The inline functions below define the bytes; every implementation (scalar,
// SSE2, AVX2, AVX-512) computes exactly these integer formulas.
#ifndef LUMOCONV2_DENOISE_STRENGTH_KERNELS_H
#define LUMOCONV2_DENOISE_STRENGTH_KERNELS_H

#include <cstdint>

#include "common/cpu.h"
#include "common/impl_table.h"
#include "common/isa_namespace.h"

namespace lumoconv2 {

// Soft threshold: weight `full` for differences up to t0, falling linearly to 0
// at t1: min(full, (max(t1 - a, 0) * slope) >> 4). MakeRamp keeps
// t1 * slope below 2^15, so 16-bit lanes hold every product.
struct Ramp {
  int16_t t1 = 0;
  int16_t slope = 0;
  int16_t full = 0;
};

Ramp MakeRamp(int t0, int t1, int full);

LUMOCONV2_ISA_BEGIN
inline int RampWeight(int a, const Ramp& r) {
  const int over = r.t1 - a;
  const int w = ((over > 0 ? over : 0) * r.slope) >> 4;
  return w < r.full ? w : r.full;
}

LUMOCONV2_ISA_END

// Weights of the temporal blend. Ramps give 0..64 per reference from
// |ref - c|, scaled by the reference's block gate (0..64, GatedRamp); the blend
// factors (Q7) move from the "both references agree" values to the "only this
// one agrees" values as the other reference's weight falls, so a lone
// reference is not under-used.
// The factors stay within 128 each, and olderBoth + newerBoth within 128.
struct BlendWeights {
  Ramp older, newer;      // full = 64
  int16_t olderBoth = 0;  // Q7 factor of the older reference when both agree
  int16_t olderAlone = 0;
  int16_t newerBoth = 0;
  int16_t newerAlone = 0;
};

LUMOCONV2_ISA_BEGIN
// The ramp of a reference whose block gate is `gate` (0..64).
inline Ramp GatedRamp(const Ramp& r, int gate) {
  Ramp g = r;
  g.slope = static_cast<int16_t>(r.slope * gate / 64);
  g.full = static_cast<int16_t>(r.full * gate / 64);
  return g;
}
LUMOCONV2_ISA_END

LUMOCONV2_ISA_BEGIN
// One pixel: c the pixel, p the older (already filtered) reference, n the
// newer; older and newer are the gated ramps.
inline int StrengthBlendPixel(int c, int p, int n, const BlendWeights& w, const Ramp& older, const Ramp& newer) {
  const int dp = p - c, dn = n - c;
  const int rp = RampWeight(dp < 0 ? -dp : dp, older);
  const int rn = RampWeight(dn < 0 ? -dn : dn, newer);
  const int fp = (rp * ((w.olderAlone * 64 - (w.olderAlone - w.olderBoth) * rn) >> 6)) >> 6;
  const int fn = (rn * ((w.newerAlone * 64 - (w.newerAlone - w.newerBoth) * rp) >> 6)) >> 6;
  const int v = c + ((dp * fp + dn * fn + 64) >> 7);
  return v < 0 ? 0 : v > 255 ? 255 : v;
}
LUMOCONV2_ISA_END

// Spatial smoothing: D = sum of |neighbour - c| over the 8 neighbours, each
// term and the sum saturating at 255; m = the rounded 3x3 mean,
// ((S9 + 4) * 7282) >> 16; the pixel moves toward m by gate(D) / 16.
constexpr int kMean9Mul = 7282;

LUMOCONV2_ISA_BEGIN

inline int StrengthSpacePixel(const uint8_t* above, const uint8_t* cur, const uint8_t* below, const Ramp& gate) {
  const int c = cur[0];
  const int n[8] = {above[-1], above[0], above[1], cur[-1], cur[1], below[-1], below[0], below[1]};
  int d = 0, s = c;
  for (int v : n) {
    d += c > v ? c - v : v - c;
    s += v;
  }
  if (d > 255) d = 255;
  const int m = ((s + 4) * kMean9Mul) >> 16;
  return c + (((m - c) * RampWeight(d, gate) + 8) >> 4);
}
LUMOCONV2_ISA_END

LUMOCONV2_ISA_BEGIN
// Byte x of row `row` of a block moved by half a pixel right (halfX) and/or
// down (halfY), the pixel to the right `step` bytes on (1; 2 where the two
// chroma planes are interleaved): rounded averages (a + b + 1) >> 1,
// horizontal pairs first.
inline int HalfPelPixel(const uint8_t* row, int stride, int step, int x, bool halfX, bool halfY) {
  auto avg = [](int a, int b) { return (a + b + 1) >> 1; };
  const uint8_t* below = row + stride;
  const int top = halfX ? avg(row[x], row[x + step]) : row[x];
  if (!halfY) return top;
  return avg(top, halfX ? avg(below[x], below[x + step]) : below[x]);
}
LUMOCONV2_ISA_END

// One implementation of the family.
// Blocks are 16 bytes wide and `rows` (16 or 8) tall: a luma block, or the
// two chroma blocks of a block interleaved (UVUV, step 2).
struct StrengthKernels {
  // SAD of the block at a against the one at ref moved by half a pixel as
  // halfPel moves it; rows `stride` bytes apart.
  int (*sad)(const uint8_t* a, const uint8_t* ref, int stride, int rows, int step, bool halfX, bool halfY);
  // Blends the block of c in place; p and n are the references' blocks, all
  // rows `stride` bytes apart.
  void (*blend)(uint8_t* c, const uint8_t* p, const uint8_t* n, int stride, int rows, const BlendWeights& w,
                int gateOlder, int gateNewer);
  // The block at src moved by half a pixel right (halfX) and/or down (halfY),
  // HalfPelPixel for every byte; dst and src rows `stride` bytes apart.
  void (*halfPel)(uint8_t* dst, const uint8_t* src, int stride, int rows, int step, bool halfX, bool halfY);
  // Spatial rule for pixels 0 .. count-1 of a row; reads columns -1 .. count of
  // above, cur and below and writes out (which may alias none of them).
  void (*spaceRow)(uint8_t* out, const uint8_t* above, const uint8_t* cur, const uint8_t* below, int count,
                   const Ramp& gate);
  // count pixels of a U row and a V row interleaved into out (UVUV), and back.
  void (*pairRow)(uint8_t* out, const uint8_t* u, const uint8_t* v, int count);
  void (*splitRow)(uint8_t* u, uint8_t* v, const uint8_t* in, int count);
  // Sum of |4c - left - right - up - down| over the 8x8 block at `block`
  // (reads one pixel around it); *clipped tells whether a pixel of the block
  // is 0 or 255.
  int (*highPass)(const uint8_t* block, int stride, bool* clipped);
};

extern const StrengthKernels kStrengthKernels_c, kStrengthKernels_sse2, kStrengthKernels_avx2, kStrengthKernels_avx512;
extern const ImplTable<const StrengthKernels*> kStrengthKernelImpls;
// The set the implementation mask allows.
StrengthKernels SelectStrengthKernels();

int StrengthSad_c(const uint8_t* a, const uint8_t* ref, int stride, int rows, int step, bool halfX, bool halfY);
void StrengthBlend_c(uint8_t* c, const uint8_t* p, const uint8_t* n, int stride, int rows, const BlendWeights& w,
                     int gateOlder, int gateNewer);
void StrengthHalfPel_c(uint8_t* dst, const uint8_t* src, int stride, int rows, int step, bool halfX, bool halfY);
void StrengthSpaceRow_c(uint8_t* out, const uint8_t* above, const uint8_t* cur, const uint8_t* below, int count,
                        const Ramp& gate);
void StrengthPairRow_c(uint8_t* out, const uint8_t* u, const uint8_t* v, int count);
void StrengthSplitRow_c(uint8_t* u, uint8_t* v, const uint8_t* in, int count);
int StrengthHighPass_c(const uint8_t* block, int stride, bool* clipped);

#if LUMOCONV2_ARCH_X86
int StrengthSad_sse2(const uint8_t* a, const uint8_t* ref, int stride, int rows, int step, bool halfX, bool halfY);
void StrengthBlend_sse2(uint8_t* c, const uint8_t* p, const uint8_t* n, int stride, int rows,
                        const BlendWeights& w, int gateOlder, int gateNewer);
void StrengthHalfPel_sse2(uint8_t* dst, const uint8_t* src, int stride, int rows, int step, bool halfX, bool halfY);
void StrengthSpaceRow_sse2(uint8_t* out, const uint8_t* above, const uint8_t* cur, const uint8_t* below,
                           int count, const Ramp& gate);
void StrengthPairRow_sse2(uint8_t* out, const uint8_t* u, const uint8_t* v, int count);
void StrengthSplitRow_sse2(uint8_t* u, uint8_t* v, const uint8_t* in, int count);
int StrengthHighPass_sse2(const uint8_t* block, int stride, bool* clipped);
int StrengthSad_avx2(const uint8_t* a, const uint8_t* ref, int stride, int rows, int step, bool halfX, bool halfY);
void StrengthBlend_avx2(uint8_t* c, const uint8_t* p, const uint8_t* n, int stride, int rows,
                        const BlendWeights& w, int gateOlder, int gateNewer);
void StrengthSpaceRow_avx2(uint8_t* out, const uint8_t* above, const uint8_t* cur, const uint8_t* below, int count,
                           const Ramp& gate);
void StrengthBlend_avx512(uint8_t* c, const uint8_t* p, const uint8_t* n, int stride, int rows,
                          const BlendWeights& w, int gateOlder, int gateNewer);
void StrengthSpaceRow_avx512(uint8_t* out, const uint8_t* above, const uint8_t* cur, const uint8_t* below,
                             int count, const Ramp& gate);
void StrengthPairRow_avx512(uint8_t* out, const uint8_t* u, const uint8_t* v, int count);
void StrengthSplitRow_avx512(uint8_t* u, uint8_t* v, const uint8_t* in, int count);
#endif

}  // namespace lumoconv2

#endif
