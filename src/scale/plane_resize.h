// The plane kernel of CYV12PlaneResize: position tables, the row functions of
// both passes and the driver that runs them, apart from the class so that the
// scalar model and the vector implementations share one description.
#ifndef LUMOCONV2_SCALE_PLANE_RESIZE_H
#define LUMOCONV2_SCALE_PLANE_RESIZE_H

#include <cstdint>

#include "common/cpu.h"

namespace lumoconv2 {

constexpr int kPlaneMaxWidth = 2000;
constexpr int kPlaneMaxHeight = 1500;

// Positions of one axis: step = (dn - 1) / (sn - 1) and p = x / step in single
// precision, then p + 0.0001 in double rounded back to single; index = trunc(p),
// fraction = trunc((p - index) * 1024) in 0..1023. A single output (dn = 1) sits
// at 0. Indexes are kept within 0..sn - 1.
void BuildPlaneAxis(int dn, int sn, int32_t* index, int32_t* fraction);

// (1024 - f) * a + f * b, shifted right by 10 (never above 255).
inline uint8_t PlaneBlend(uint8_t a, uint8_t b, int32_t f) {
  const int v = ((1024 - f) * a + f * b) >> 10;
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Horizontal pass over one row, columns 0..count-1: m[x] = blend of s[index[x]]
// and s[index[x] + 1] (the latter kept within the row of sw bytes). `last` says
// the row is the plane's last, so no read may go past s[sw - 1].
using PlaneRowHFn = void (*)(const uint8_t* s, int sw, uint8_t* m, const int32_t* index, const int32_t* fraction,
                             int count, bool last);
// Vertical pass over one row of n bytes: d[x] = blend of r0[x] and r1[x] with f.
using PlaneRowVFn = void (*)(const uint8_t* r0, const uint8_t* r1, int32_t f, uint8_t* d, int n);

struct PlaneRowFns {
  PlaneRowHFn horizontal;
  PlaneRowVFn vertical;
};

void PlaneRowH_c(const uint8_t* s, int sw, uint8_t* m, const int32_t* index, const int32_t* fraction, int count,
                 bool last);
void PlaneRowV_c(const uint8_t* r0, const uint8_t* r1, int32_t f, uint8_t* d, int n);
#if LUMOCONV2_ARCH_X86
// 16 (SSE2) or 32 (AVX2) columns per step; the remainder per pixel as above.
void PlaneRowH_sse2(const uint8_t* s, int sw, uint8_t* m, const int32_t* index, const int32_t* fraction, int count,
                    bool last);
void PlaneRowV_sse2(const uint8_t* r0, const uint8_t* r1, int32_t f, uint8_t* d, int n);
void PlaneRowH_avx2(const uint8_t* s, int sw, uint8_t* m, const int32_t* index, const int32_t* fraction, int count,
                    bool last);
void PlaneRowV_avx2(const uint8_t* r0, const uint8_t* r1, int32_t f, uint8_t* d, int n);
#endif

// The scalar model, and the fastest implementation ActiveImplementations() allows.
PlaneRowFns PlaneRowFns_c();
PlaneRowFns BestPlaneRowFns();

// Resizes one plane with the given row functions; see CYV12PlaneResize::PlaneKernel.
int ResizePlaneWith(const PlaneRowFns& fns, const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh,
                    uint8_t* work);

}  // namespace lumoconv2

#endif
