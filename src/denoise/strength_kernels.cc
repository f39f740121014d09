// Scalar strength kernels (the model every vector implementation matches) and
// the choice of implementations.
#include "denoise/strength_kernels.h"

#include <cstddef>
#include <cstdlib>

namespace lumoconv2 {

Ramp MakeRamp(int t0, int t1, int full) {
  Ramp r;
  if (t1 > 255) t1 = 255;
  if (t1 <= 0) return r;  // weight 0 everywhere
  // A falling edge of at least t1 / 8 keeps t1 * slope <= 8 * 16 * full < 2^15.
  const int minEdge = t1 / 8 + 1;
  if (t0 > t1 - minEdge) t0 = t1 - minEdge;
  if (t0 < 0) t0 = 0;
  r.t1 = static_cast<int16_t>(t1);
  r.slope = static_cast<int16_t>((full * 16 + (t1 - t0) - 1) / (t1 - t0));
  r.full = static_cast<int16_t>(full);
  return r;
}

int StrengthSad_c(const uint8_t* a, const uint8_t* ref, int stride, int size, bool halfX, bool halfY) {
  int s = 0;
  for (int r = 0; r < size; ++r, a += stride, ref += stride)
    for (int x = 0; x < size; ++x) s += std::abs(a[x] - HalfPelPixel(ref, stride, x, halfX, halfY));
  return s;
}

int StrengthSadPair_c(const uint8_t* a1, const uint8_t* ref1, const uint8_t* a2, const uint8_t* ref2, int stride,
                      bool halfX, bool halfY) {
  return StrengthSad_c(a1, ref1, stride, 8, halfX, halfY) + StrengthSad_c(a2, ref2, stride, 8, halfX, halfY);
}

void StrengthBlend_c(uint8_t* c, const uint8_t* p, const uint8_t* n, int stride, int size, const BlendWeights& w,
                     int gateOlder, int gateNewer) {
  const Ramp older = GatedRamp(w.older, gateOlder), newer = GatedRamp(w.newer, gateNewer);
  for (int r = 0; r < size; ++r) {
    const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(r) * stride;
    for (int x = 0; x < size; ++x)
      c[o + x] = static_cast<uint8_t>(StrengthBlendPixel(c[o + x], p[o + x], n[o + x], w, older, newer));
  }
}

void StrengthHalfPel_c(uint8_t* dst, const uint8_t* src, int stride, int size, bool halfX, bool halfY) {
  for (int r = 0; r < size; ++r) {
    const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(r) * stride;
    for (int x = 0; x < size; ++x) dst[o + x] = static_cast<uint8_t>(HalfPelPixel(src + o, stride, x, halfX, halfY));
  }
}

void StrengthSpaceRow_c(uint8_t* out, const uint8_t* above, const uint8_t* cur, const uint8_t* below, int count,
                        const Ramp& gate) {
  for (int x = 0; x < count; ++x)
    out[x] = static_cast<uint8_t>(StrengthSpacePixel(above + x, cur + x, below + x, gate));
}

const StrengthKernels kStrengthKernels_c = {StrengthSad_c, StrengthSadPair_c, StrengthBlend_c, StrengthHalfPel_c,
                                              StrengthSpaceRow_c};

const ImplTable<const StrengthKernels*> kStrengthKernelImpls = {
    &kStrengthKernels_c,
    LUMOCONV2_IMPL_SSE2(&kStrengthKernels_sse2),
    LUMOCONV2_IMPL_AVX2(&kStrengthKernels_avx2),
};

StrengthKernels SelectStrengthKernels() { return *Choose(kStrengthKernelImpls); }

}  // namespace lumoconv2
