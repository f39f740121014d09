// Scalar strength kernels (the model every vector implementation matches) and
// the choice of implementations.
#include "denoise/strength_kernels.h"

#include <cstddef>
#include <cstdlib>

namespace lumoconv2 {

// The falling edge spans t0 to t1, and t1 is capped first because the minimum edge derives from
// it. With t0 4, t1 12 and full 64 the slope is 128, so a difference of 4 weighs 64, 8 weighs 32
// and 12 weighs 0.
Ramp MakeRamp(int t0, int t1, int full) {
  Ramp r;
  if (t1 > 255) t1 = 255;
  if (t1 <= 0) return r;  // weight 0 everywhere
  // A falling edge of at least t1 / 8 keeps t1 * slope <= 8 * 16 * full < 2^15.
  const int minEdge = t1 / 8 + 1;
  if (t0 > t1 - minEdge) t0 = t1 - minEdge;
  if (t0 < 0) t0 = 0;
  r.t1 = static_cast<int16_t>(t1);
  // Rounded up so that the weight still reaches full at t0: an edge of 3 with full 64 gives 342,
  // and 3 * 342 >> 4 is 64, where 341 would stop at 63.
  r.slope = static_cast<int16_t>((full * 16 + (t1 - t0) - 1) / (t1 - t0));
  r.full = static_cast<int16_t>(full);
  return r;
}

// With halfY the row below the block is read too, and with halfX `step` bytes to its right, so ref
// needs that much readable margin.
int StrengthSad_c(const uint8_t* a, const uint8_t* ref, int stride, int rows, int step, bool halfX, bool halfY) {
  int s = 0;
  for (int r = 0; r < rows; ++r, a += stride, ref += stride)
    for (int x = 0; x < 16; ++x) s += std::abs(a[x] - HalfPelPixel(ref, stride, step, x, halfX, halfY));
  return s;
}

void StrengthBlend_c(uint8_t* c, const uint8_t* p, const uint8_t* n, int stride, int rows, const BlendWeights& w,
                     int gateOlder, int gateNewer) {
  // The gates scale the ramps once per block. A gate of 0 zeroes slope and full, so that reference
  // adds nothing and the other one is blended with its Alone factor.
  const Ramp older = GatedRamp(w.older, gateOlder), newer = GatedRamp(w.newer, gateNewer);
  for (int r = 0; r < rows; ++r) {
    const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(r) * stride;
    for (int x = 0; x < 16; ++x)
      c[o + x] = static_cast<uint8_t>(StrengthBlendPixel(c[o + x], p[o + x], n[o + x], w, older, newer));
  }
}

void StrengthHalfPel_c(uint8_t* dst, const uint8_t* src, int stride, int rows, int step, bool halfX, bool halfY) {
  for (int r = 0; r < rows; ++r) {
    const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(r) * stride;
    for (int x = 0; x < 16; ++x)
      dst[o + x] = static_cast<uint8_t>(HalfPelPixel(src + o, stride, step, x, halfX, halfY));
  }
}

void StrengthSpaceRow_c(uint8_t* out, const uint8_t* above, const uint8_t* cur, const uint8_t* below, int count,
                        const Ramp& gate) {
  // The left neighbour is read after its own output is written, so an out overlapping cur would
  // feed smoothed pixels back into the sum.
  for (int x = 0; x < count; ++x)
    out[x] = static_cast<uint8_t>(StrengthSpacePixel(above + x, cur + x, below + x, gate));
}

void StrengthPairRow_c(uint8_t* out, const uint8_t* u, const uint8_t* v, int count) {
  for (int x = 0; x < count; ++x) {
    out[2 * x] = u[x];
    out[2 * x + 1] = v[x];
  }
}

void StrengthSplitRow_c(uint8_t* u, uint8_t* v, const uint8_t* in, int count) {
  for (int x = 0; x < count; ++x) {
    u[x] = in[2 * x];
    v[x] = in[2 * x + 1];
  }
}

// Flat areas and even gradients cancel to 0, leaving noise and fine detail. A pixel adds at most 4
// * 255, so the sum stays within 65280.
int StrengthHighPass_c(const uint8_t* block, int stride, bool* clipped) {
  int sum = 0;
  bool any = false;
  for (int y = 0; y < 8; ++y) {
    const uint8_t* row = block + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < 8; ++x) {
      const int c = row[x];
      // Only the 64 pixels of the block count as clipped, not the surrounding ones that the sum
      // also reads.
      any |= c == 0 || c == 255;
      sum += std::abs(4 * c - row[x - 1] - row[x + 1] - row[x - stride] - row[x + stride]);
    }
  }
  *clipped = any;
  return sum;
}

// The initialisers are positional and follow the member order of StrengthKernels.
const StrengthKernels kStrengthKernels_c = {StrengthSad_c,      StrengthBlend_c,   StrengthHalfPel_c, StrengthSpaceRow_c,
                                              StrengthPairRow_c, StrengthSplitRow_c, StrengthHighPass_c};

const ImplTable<const StrengthKernels*> kStrengthKernelImpls = {
    &kStrengthKernels_c,
    LUMOCONV2_IMPL_SSE2(&kStrengthKernels_sse2),
    LUMOCONV2_IMPL_AVX2(&kStrengthKernels_avx2),
    LUMOCONV2_IMPL_AVX512(&kStrengthKernels_avx512),
    nullptr,
};

StrengthKernels SelectStrengthKernels() { return *Choose(kStrengthKernelImpls); }

}  // namespace lumoconv2
