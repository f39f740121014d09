/*
 * Blurs a byte plane in place, one row at a time, and supplies the scalar row steps that the
 * vector versions also use for their row ends. BoxBlurPlane allocates the work area,
 * BoxBlurPlaneWithWork chooses an implementation, and that enters RunBoxBlur with its own row
 * steps. The work area holds the 16-bit column sums first, then the ring of saved rows. For each
 * output row the sums must slide before the row is saved, and the row must be saved before it is
 * overwritten.
 */
#include "engine/box_blur.h"

#include <cstring>

#include "common/aligned_alloc.h"

namespace lumoconv2 {

namespace {

// Rounds up to a multiple of 64: width 100 needs 200 bytes and gets 256.
std::size_t ColumnBytes(int width) { return (static_cast<std::size_t>(width) * 2 + 63) & ~std::size_t{63}; }

void AddRow_c(uint16_t* columns, const uint8_t* row, int width) { AddRowFrom_c(columns, row, width, 0); }

void SlideRows_c(uint16_t* columns, const uint8_t* entering, const uint8_t* leaving, int width) {
  SlideRowsFrom_c(columns, entering, leaving, width, 0);
}

void RowMeans_c(uint8_t* out, const uint16_t* columns, int width, int n, uint32_t reciprocal) {
  const uint32_t sum = FirstWindowSum(columns, n);
  out[n / 2] = BoxMean(sum, reciprocal);
  RowMeansFrom_c(out, columns, width, n, reciprocal, n / 2 + 1, sum);
}

}  // namespace

const BoxBlurRowOps kBoxBlurRowOps_c = {AddRow_c, SlideRows_c, RowMeans_c};

const ImplTable<const BoxBlurRowOps*> kBoxBlurRowOpsImpls = {
    &kBoxBlurRowOps_c,
    LUMOCONV2_IMPL_SSE2(&kBoxBlurRowOps_sse2),
    LUMOCONV2_IMPL_AVX2(&kBoxBlurRowOps_avx2),
    LUMOCONV2_IMPL_NEON(&kBoxBlurRowOps_neon),
};

// With n <= 127 a column sum is at most 127 * 255 = 32385, so differences of two sums fit the
// signed 16-bit lanes of the vector steps.
bool BoxBlurHasInterior(int width, int height, int n) {
  return n >= 1 && n <= 127 && (n & 1) == 1 && width >= n && height >= n;
}

std::size_t BoxBlurWorkBytes(int width, int n) {
  if (width <= 0 || n <= 0) return 0;
  return ColumnBytes(width) + static_cast<std::size_t>(n / 2 + 1) * static_cast<std::size_t>(width);
}

void AddRowFrom_c(uint16_t* columns, const uint8_t* row, int width, int x) {
  for (; x < width; ++x) columns[x] = static_cast<uint16_t>(columns[x] + row[x]);
}

void SlideRowsFrom_c(uint16_t* columns, const uint8_t* entering, const uint8_t* leaving, int width, int x) {
  for (; x < width; ++x) columns[x] = static_cast<uint16_t>(columns[x] + entering[x] - leaving[x]);
}

uint32_t FirstWindowSum(const uint16_t* columns, int n) {
  uint32_t sum = 0;
  for (int j = 0; j < n; ++j) sum += columns[j];
  return sum;
}

// x must be at least h + 1, since columns[x - h - 1] is read. With n = 3, x = 2 adds columns[3]
// and drops columns[0].
void RowMeansFrom_c(uint8_t* out, const uint16_t* columns, int width, int n, uint32_t reciprocal, int x,
                    uint32_t sum) {
  const int h = n / 2;
  for (; x < width - h; ++x) {
    sum += columns[x + h];
    sum -= columns[x - h - 1];
    out[x] = BoxMean(sum, reciprocal);
  }
}

// Column sums cover rows y - h .. y + h of the original plane. Output rows are
// written in place, so each interior row is saved (ring of h + 1 rows) before it
// is overwritten: it leaves the column sums h + 1 rows later.
void RunBoxBlur(const BoxBlurRowOps& ops, uint8_t* plane, int width, int height, int n, uint8_t* work,
                const BoxBlurRowHooks* hooks) {
  const auto produce = [hooks](int row) {
    if (hooks) hooks->produce(hooks->ctx, row);
  };
  const auto done = [hooks](int row) {
    if (hooks) hooks->done(hooks->ctx, row);
  };
  if (!BoxBlurHasInterior(width, height, n)) {
    for (int r = 0; r < height; ++r) produce(r);
    for (int r = 0; r < height; ++r) done(r);
    return;
  }
  const int h = n / 2;
  const std::size_t w = static_cast<std::size_t>(width);
  const uint32_t reciprocal = BoxBlurReciprocal(n);
  uint16_t* columns = reinterpret_cast<uint16_t*>(work);
  uint8_t* ring = work + ColumnBytes(width);
  std::memset(columns, 0, w * sizeof(uint16_t));
  for (int r = 0; r < n; ++r) {
    produce(r);
    ops.addRow(columns, plane + r * w, width);
  }
  // The top h rows are final already, but the slides below still read them from the plane, so a
  // done hook must not change them.
  for (int r = 0; r < h; ++r) done(r);
  for (int y = h; y < height - h; ++y) {
    if (y > h) {
      const int leavingRow = y - h - 1;
      // Rows above h are never overwritten and come from the plane. With n = 5, y = 5 drops row 2
      // from slot 2, which the memcpy below then reuses for row 5.
      const uint8_t* leaving =
          leavingRow >= h ? ring + static_cast<std::size_t>(leavingRow % (h + 1)) * w : plane + leavingRow * w;
      produce(y + h);
      ops.slideRows(columns, plane + static_cast<std::size_t>(y + h) * w, leaving, width);
    }
    uint8_t* row = plane + static_cast<std::size_t>(y) * w;
    std::memcpy(ring + static_cast<std::size_t>(y % (h + 1)) * w, row, w);
    ops.rowMeans(row, columns, width, n, reciprocal);
    done(y);
  }
  for (int r = height - h; r < height; ++r) done(r);
}

void BoxBlurPlane_c(uint8_t* plane, int width, int height, int n, uint8_t* work, const BoxBlurRowHooks* hooks) {
  RunBoxBlur(kBoxBlurRowOps_c, plane, width, height, n, work, hooks);
}

const ImplTable<BoxBlurPlaneFn> kBoxBlurPlaneImpls = {
    BoxBlurPlane_c,
    LUMOCONV2_IMPL_SSE2(BoxBlurPlane_sse2),
    LUMOCONV2_IMPL_AVX2(BoxBlurPlane_avx2),
    LUMOCONV2_IMPL_NEON(BoxBlurPlane_neon),
};

void BoxBlurPlaneWithWork(uint8_t* plane, int width, int height, int n, uint8_t* work,
                          const BoxBlurRowHooks* hooks) {
  // With hooks the call goes on even without an interior, because each row must still be produced
  // and finished.
  if (!hooks && !BoxBlurHasInterior(width, height, n)) return;
  Choose(kBoxBlurPlaneImpls)(plane, width, height, n, work, hooks);
}

void BoxBlurPlane(uint8_t* plane, int width, int height, int n) {
  if (!BoxBlurHasInterior(width, height, n)) return;
  AlignedPtr<uint8_t> work(static_cast<uint8_t*>(AlignedAlloc(64, BoxBlurWorkBytes(width, n))));
  // A failed allocation leaves the plane unblurred.
  if (!work) return;
  BoxBlurPlaneWithWork(plane, width, height, n, work.get());
}

}  // namespace lumoconv2
