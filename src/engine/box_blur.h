// n x n box mean over a one-byte plane, in place, with running column sums and a
// sliding window sum (a constant number of additions per pixel whatever n is).
//
// With h = n / 2, every pixel at least h from each edge becomes (S * M) >> 32,
// S the sum of the n x n window around it in the original plane and
// M = (2^32 - 1) / n^2, so a flat window of v >= 1 gives v - 1 and any other window
// the integer part of its mean. Pixels nearer than h to an edge keep their bytes.
// n must be odd, 1..127; a plane narrower or lower than n (no interior) or an
// unsupported n leaves the plane as it is.
#ifndef LUMOCONV2_ENGINE_BOX_BLUR_H
#define LUMOCONV2_ENGINE_BOX_BLUR_H

#include <cstddef>
#include <cstdint>

#include "common/impl_table.h"
#include "common/isa_namespace.h"

namespace lumoconv2 {

LUMOCONV2_ISA_BEGIN
inline uint32_t BoxBlurReciprocal(int n) { return 0xFFFFFFFFu / static_cast<uint32_t>(n * n); }
// High half of the 64-bit product: the blurred byte of a window sum.
inline uint8_t BoxMean(uint32_t sum, uint32_t reciprocal) {
  return static_cast<uint8_t>((static_cast<uint64_t>(sum) * reciprocal) >> 32);
}
LUMOCONV2_ISA_END

// True when the blur changes anything: n odd in 1..127, width and height >= n.
bool BoxBlurHasInterior(int width, int height, int n);
// Bytes of the work area BoxBlurPlaneWithWork needs (column sums, saved rows).
std::size_t BoxBlurWorkBytes(int width, int n);

// Allocates its own work area and frees it before returning.
void BoxBlurPlane(uint8_t* plane, int width, int height, int n);
// Row hooks for running the blur as one pass with its producer and consumer:
// produce(ctx, r) fills plane row r before the blur first reads it; done(ctx, y)
// runs once row y holds its final bytes. Rows are produced in order, each at
// most n / 2 rows ahead of the last finished one, and finished in order.
struct BoxBlurRowHooks {
  void (*produce)(void* ctx, int row);
  void (*done)(void* ctx, int row);
  void* ctx;
};

// Uses `work` (BoxBlurWorkBytes bytes, any alignment); picks the implementation
// from kBoxBlurPlaneImpls. With hooks, planes without an interior are
// produced and finished row by row as well.
void BoxBlurPlaneWithWork(uint8_t* plane, int width, int height, int n, uint8_t* work,
                          const BoxBlurRowHooks* hooks = nullptr);

// The implementations (scalar model, SSE2, AVX2, NEON), identical bytes.
void BoxBlurPlane_c(uint8_t* plane, int width, int height, int n, uint8_t* work, const BoxBlurRowHooks* hooks);
void BoxBlurPlane_sse2(uint8_t* plane, int width, int height, int n, uint8_t* work, const BoxBlurRowHooks* hooks);
void BoxBlurPlane_avx2(uint8_t* plane, int width, int height, int n, uint8_t* work, const BoxBlurRowHooks* hooks);
void BoxBlurPlane_neon(uint8_t* plane, int width, int height, int n, uint8_t* work, const BoxBlurRowHooks* hooks);
using BoxBlurPlaneFn = void (*)(uint8_t* plane, int width, int height, int n, uint8_t* work,
                                const BoxBlurRowHooks* hooks);
extern const ImplTable<BoxBlurPlaneFn> kBoxBlurPlaneImpls;

// Row steps of one implementation; the driver is shared.
struct BoxBlurRowOps {
  // columns[x] += row[x]
  void (*addRow)(uint16_t* columns, const uint8_t* row, int width);
  // columns[x] += entering[x] - leaving[x]
  void (*slideRows)(uint16_t* columns, const uint8_t* entering, const uint8_t* leaving, int width);
  // out[x] = BoxMean(columns[x - h] + ... + columns[x + h]) for h <= x < width - h
  void (*rowMeans)(uint8_t* out, const uint16_t* columns, int width, int n, uint32_t reciprocal);
};
void RunBoxBlur(const BoxBlurRowOps& ops, uint8_t* plane, int width, int height, int n, uint8_t* work,
                const BoxBlurRowHooks* hooks);

// Each implementation's row steps (scalar model, SSE2, AVX2), for drivers that
// blur parts of a plane.
extern const BoxBlurRowOps kBoxBlurRowOps_c;
extern const BoxBlurRowOps kBoxBlurRowOps_sse2;
extern const BoxBlurRowOps kBoxBlurRowOps_avx2;
extern const BoxBlurRowOps kBoxBlurRowOps_neon;
extern const ImplTable<const BoxBlurRowOps*> kBoxBlurRowOpsImpls;

// Scalar row steps from column `x` on; the vector steps finish their rows with these.
void AddRowFrom_c(uint16_t* columns, const uint8_t* row, int width, int x);
void SlideRowsFrom_c(uint16_t* columns, const uint8_t* entering, const uint8_t* leaving, int width, int x);
// Continues the window sums at column x, `sum` being the window sum at x - 1.
void RowMeansFrom_c(uint8_t* out, const uint16_t* columns, int width, int n, uint32_t reciprocal, int x,
                    uint32_t sum);
// Window sum at column n / 2 (columns 0 .. n - 1).
uint32_t FirstWindowSum(const uint16_t* columns, int n);

}  // namespace lumoconv2

#endif
