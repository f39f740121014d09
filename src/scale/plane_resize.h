// The plane kernel of CYV12PlaneResize: position tables, the row functions of
// both passes and the driver that runs them, apart from the class so that the
// scalar model and the vector implementations share one description.
#ifndef LUMOCONV2_SCALE_PLANE_RESIZE_H
#define LUMOCONV2_SCALE_PLANE_RESIZE_H

#include <cstddef>
#include <cstdint>

#include "common/cpu.h"
#include "common/impl_table.h"
#include "common/isa_namespace.h"

namespace lumoconv2 {

constexpr int kPlaneMaxWidth = 2000;
constexpr int kPlaneMaxHeight = 1500;

// Positions of one axis: step = (dn - 1) / (sn - 1) and p = x / step in single
// precision, then p + 0.0001 in double rounded back to single; index = trunc(p),
// fraction = trunc((p - index) * 1024) in 0..1023. A single output (dn = 1) sits
// at 0. Indexes are kept within 0..sn - 1.
void BuildPlaneAxis(int dn, int sn, int32_t* index, int32_t* fraction);

LUMOCONV2_ISA_BEGIN
// (1024 - f) * a + f * b, shifted right by 10 (never above 255).
inline uint8_t PlaneBlend(uint8_t a, uint8_t b, int32_t f) {
  const int v = ((1024 - f) * a + f * b) >> 10;
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}
LUMOCONV2_ISA_END

// 16 interpolated columns of the horizontal pass described for a shuffle:
// their taps lie within the 32 bytes at `base` (vector = 1; 0 when they span
// more), tap a of column c is byte idx[c] of that window and tap b byte
// idx[16 + c] (as 0..31), weight 32 * fraction.
struct PlaneHBlock {
  int32_t base;
  int32_t vector;
  uint8_t idx[32];
  int16_t weight[16];
};

// One axis of the horizontal pass, shared by every row of a plane.
struct PlaneHTable {
  const int32_t* index;
  const int32_t* fraction;
  // count / 16 blocks, then, for a count of 16 or more that is not a multiple
  // of 16, one for the last 16 columns (overlapping the block before it).
  const PlaneHBlock* blocks;
  int count;                  // interpolated columns: dw - 1
};
void BuildPlaneHBlocks(const int32_t* index, const int32_t* fraction, int count, PlaneHBlock* blocks);

// Horizontal pass over one row, columns 0..count-1: m[x] = blend of s[index[x]]
// and s[index[x] + 1] (the latter kept within the row of sw bytes). `avail`
// bytes from s on belong to the plane; no read goes past them.
using PlaneRowHFn = void (*)(const uint8_t* s, int sw, std::size_t avail, uint8_t* m, const PlaneHTable& t);
// Vertical pass over one row of n bytes: d[x] = blend of r0[x] and r1[x] with f.
using PlaneRowVFn = void (*)(const uint8_t* r0, const uint8_t* r1, int32_t f, uint8_t* d, int n);

struct PlaneRowFns {
  PlaneRowHFn horizontal;
  PlaneRowVFn vertical;
};

void PlaneRowH_c(const uint8_t* s, int sw, std::size_t avail, uint8_t* m, const PlaneHTable& t);
// Columns from..count-1 of the row, per pixel: the tail of every implementation
// (the vector ones end rows of 16 or more columns with the last block instead).
void PlaneRowHTail(const uint8_t* s, int sw, uint8_t* m, const PlaneHTable& t, int from);
void PlaneRowV_c(const uint8_t* r0, const uint8_t* r1, int32_t f, uint8_t* d, int n);
#if LUMOCONV2_ARCH_X86
// Horizontal: 16 columns per step; vertical: 16 (SSE2) or 32 (AVX2) per step;
// the remainders per pixel as above.
void PlaneRowH_sse2(const uint8_t* s, int sw, std::size_t avail, uint8_t* m, const PlaneHTable& t);
void PlaneRowV_sse2(const uint8_t* r0, const uint8_t* r1, int32_t f, uint8_t* d, int n);
void PlaneRowH_avx2(const uint8_t* s, int sw, std::size_t avail, uint8_t* m, const PlaneHTable& t);
void PlaneRowV_avx2(const uint8_t* r0, const uint8_t* r1, int32_t f, uint8_t* d, int n);
#endif
#if LUMOCONV2_ARCH_ARM64
void PlaneRowH_neon(const uint8_t* s, int sw, std::size_t avail, uint8_t* m, const PlaneHTable& t);
void PlaneRowV_neon(const uint8_t* r0, const uint8_t* r1, int32_t f, uint8_t* d, int n);
#endif

// Both passes of each implementation (the vector ones defined beside them).
extern const PlaneRowFns kPlaneRowFns_c, kPlaneRowFns_sse2, kPlaneRowFns_avx2, kPlaneRowFns_neon;
extern const ImplTable<const PlaneRowFns*> kPlaneRowImpls;

// Resizes one plane with the given row functions; see CYV12PlaneResize::PlaneKernel.
int ResizePlaneWith(const PlaneRowFns& fns, const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh,
                    uint8_t* work);

// Resizes a planar 4:2:0 frame (a w x h plane, then two of w/2 x h/2) as three
// ResizePlaneWith calls would, the planes' horizontal passes going through
// disjoint parts of `work` (dw x h + 2 x dw/2 x h/2 bytes), so that the bands of
// all three may run at once.
int ResizeFrameWith(const PlaneRowFns& fns, const uint8_t* src, int w, int h, uint8_t* dst, int dw, int dh,
                    uint8_t* work);

}  // namespace lumoconv2

#endif
