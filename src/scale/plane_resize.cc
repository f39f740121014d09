#include "scale/plane_resize.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <thread>

#include "common/parallel.h"

namespace lumoconv2 {

void BuildPlaneAxis(int dn, int sn, int32_t* index, int32_t* fraction) {
  const float step = static_cast<float>(dn - 1) / static_cast<float>(sn - 1);
  for (int x = 0; x < dn; ++x) {
    // 0 / 0 when dn = 1: the one output takes position 0.
    float p = x == 0 ? 0.0f : static_cast<float>(x) / step;
    p = static_cast<float>(static_cast<double>(p) + 0.0001);
    int32_t i = static_cast<int32_t>(p);
    const int32_t f = static_cast<int32_t>((p - static_cast<float>(i)) * 1024.0f);
    if (i > sn - 1) i = sn - 1;
    index[x] = i;
    fraction[x] = f;
  }
}

void BuildPlaneHBlocks(const int32_t* index, const int32_t* fraction, int count, PlaneHBlock* blocks) {
  const int whole = count / 16;
  for (int b = 0; b < whole + (count >= 16 && count % 16 ? 1 : 0); ++b) {
    PlaneHBlock& k = blocks[b];
    const int x0 = b < whole ? b * 16 : count - 16;
    k.base = index[x0];
    k.vector = index[x0 + 15] + 1 - k.base < 32;
    for (int c = 0; c < 16; ++c) {
      const int a = index[x0 + c] - k.base;
      k.idx[c] = static_cast<uint8_t>(k.vector ? a : 0);
      k.idx[16 + c] = static_cast<uint8_t>(k.vector ? a + 1 : 0);
      k.weight[c] = static_cast<int16_t>(fraction[x0 + c] * 32);
    }
  }
}

void PlaneRowHTail(const uint8_t* s, int sw, uint8_t* m, const PlaneHTable& t, int from) {
  for (int x = from; x < t.count; ++x) {
    const int32_t i = t.index[x];
    m[x] = PlaneBlend(s[i], s[i + 1 < sw ? i + 1 : sw - 1], t.fraction[x]);
  }
}

void PlaneRowH_c(const uint8_t* s, int sw, std::size_t /*avail*/, uint8_t* m, const PlaneHTable& t) {
  PlaneRowHTail(s, sw, m, t, 0);
}

void PlaneRowV_c(const uint8_t* r0, const uint8_t* r1, int32_t f, uint8_t* d, int n) {
  for (int x = 0; x < n; ++x) d[x] = PlaneBlend(r0[x], r1[x], f);
}

const PlaneRowFns kPlaneRowFns_c = {PlaneRowH_c, PlaneRowV_c};

const ImplTable<const PlaneRowFns*> kPlaneRowImpls = {
    &kPlaneRowFns_c,
    LUMOCONV2_IMPL_SSE2(&kPlaneRowFns_sse2),
    LUMOCONV2_IMPL_AVX2(&kPlaneRowFns_avx2),
    LUMOCONV2_IMPL_NEON(&kPlaneRowFns_neon),
};

namespace {

// The tables of one plane geometry, shared by every row and every band.
struct PlaneAxes {
  int32_t index[kPlaneMaxWidth], fraction[kPlaneMaxWidth];
  int32_t vIndex[kPlaneMaxHeight], vFraction[kPlaneMaxHeight];
  PlaneHBlock blocks[kPlaneMaxWidth / 16];
};

// One plane to resize, its sizes checked; `axes` holds its tables by the time
// a band runs.
struct PlaneJob {
  const PlaneRowFns* fns;
  const uint8_t* src;
  int sw, sh;
  uint8_t* dst;
  int dw, dh;
  uint8_t* work;
  const PlaneAxes* axes;
  bool horizontal, vertical;
};

bool PlaneSizesValid(const uint8_t* src, int sw, int sh, const uint8_t* dst, int dw, int dh, const uint8_t* work) {
  if (!src || !dst || sw < 1 || sh < 1 || dw < 1 || dh < 1 || dw > kPlaneMaxWidth || dh > kPlaneMaxHeight)
    return false;
  return dw == sw || work;
}

void BuildHorizontalAxis(int sw, int dw, PlaneAxes* axes) {
  if (dw == sw) return;
  BuildPlaneAxis(dw, sw, axes->index, axes->fraction);
  BuildPlaneHBlocks(axes->index, axes->fraction, dw - 1, axes->blocks);
}

void BuildVerticalAxis(int sh, int dh, PlaneAxes* axes) {
  if (dh != sh) BuildPlaneAxis(dh, sh, axes->vIndex, axes->vFraction);
}

// Destination rows [first, end) of a plane: the horizontal pass into `work`
// (skipped when the width is unchanged), then the vertical pass into dst (a
// copy when the height is unchanged). The last column and the last row are
// copies of the taps they sit on, not blends.
//
// A band's horizontal rows are still in cache when its vertical pass reads
// them. Band [first, end) makes the horizontal rows from vIndex[first] (0 for
// the first band) up to the next band's first one (sh for the last band):
// together every row of `work`, each once. The rows past its own that its last
// blends read, at most two, it makes again in rows of its own.
void ResizePlaneBand(const PlaneJob& j, int64_t first, int64_t end) {
  const PlaneAxes& x = *j.axes;
  const std::size_t dwz = static_cast<std::size_t>(j.dw), swz = static_cast<std::size_t>(j.sw);
  const PlaneHTable table{x.index, x.fraction, x.blocks, j.dw - 1};
  const uint8_t* m = j.horizontal ? j.work : j.src;
  auto horizontalRow = [&](int64_t r, uint8_t* out) {
    const uint8_t* s = j.src + r * swz;
    j.fns->horizontal(s, j.sw, (static_cast<std::size_t>(j.sh) - r) * swz, out, table);
    out[j.dw - 1] = s[x.index[j.dw - 1]];
  };
  if (!j.vertical) {  // rows in = rows out
    for (int64_t r = first; j.horizontal && r < end; ++r) horizontalRow(r, j.work + r * dwz);
    std::memcpy(j.dst + first * dwz, m + first * dwz, static_cast<std::size_t>(end - first) * dwz);
    return;
  }
  const int64_t lo = first == 0 ? 0 : x.vIndex[first];
  const int64_t hi = end == j.dh ? j.sh : x.vIndex[end];
  const int64_t blendEnd = end < j.dh ? end : j.dh - 1;
  uint8_t extra[2][kPlaneMaxWidth];
  if (j.horizontal) {
    for (int64_t r = lo; r < hi; ++r) horizontalRow(r, j.work + r * dwz);
    // Indexes never fall, so the last blend reads the furthest row: at most
    // vIndex[end] + 1 = hi + 1.
    if (blendEnd > first) {
      const int64_t i = x.vIndex[blendEnd - 1];
      const int64_t furthest = i + 1 < j.sh ? i + 1 : j.sh - 1;
      for (int64_t r = hi; r <= furthest && r < hi + 2; ++r) horizontalRow(r, extra[r - hi]);
    }
  }
  auto row = [&](int64_t r) -> const uint8_t* { return j.horizontal && r >= hi ? extra[r - hi] : m + r * dwz; };
  for (int64_t y = first; y < blendEnd; ++y) {
    const int32_t i = x.vIndex[y];
    j.fns->vertical(row(i), row(i + 1 < j.sh ? i + 1 : j.sh - 1), x.vFraction[y], j.dst + y * dwz, j.dw);
  }
  if (end == j.dh) std::memcpy(j.dst + (j.dh - 1) * dwz, row(x.vIndex[j.dh - 1]), dwz);
}

// Destination rows that make a band of a plane dw wide: at least one, about
// 32K pixels, so that the bands of a frame's planes cost alike and are many
// enough for the threads to finish close together.
int64_t PlaneBandRows(int dw) {
  const int64_t kBandPixels = 32768;
  return (kBandPixels + dw - 1) / dw;
}

}  // namespace

int ResizePlaneWith(const PlaneRowFns& fns, const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh,
                    uint8_t* work) {
  if (!PlaneSizesValid(src, sw, sh, dst, dw, dh, work)) return 0;
  PlaneAxes axes;
  BuildHorizontalAxis(sw, dw, &axes);
  BuildVerticalAxis(sh, dh, &axes);
  const PlaneJob job{&fns, src, sw, sh, dst, dw, dh, work, &axes, dw != sw, dh != sh};
  ForEachBand(dh, BandGranule(dw, 1), [&](int64_t first, int64_t end) { ResizePlaneBand(job, first, end); });
  return 1;
}

int ResizeFrameWith(const PlaneRowFns& fns, const uint8_t* src, int w, int h, uint8_t* dst, int dw, int dh,
                    uint8_t* work) {
  const int cw = w / 2, ch = h / 2, cdw = dw / 2, cdh = dh / 2;
  if (!PlaneSizesValid(src, w, h, dst, dw, dh, work) || !PlaneSizesValid(src, cw, ch, dst, cdw, cdh, work))
    return 0;
  // The chroma planes share one geometry, so one set of tables.
  PlaneAxes luma, chroma;
  const std::size_t y = static_cast<std::size_t>(w) * h, dy = static_cast<std::size_t>(dw) * dh;
  const std::size_t workY = static_cast<std::size_t>(dw) * h, workC = static_cast<std::size_t>(cdw) * ch;
  const PlaneJob planes[3] = {
      {&fns, src, w, h, dst, dw, dh, work, &luma, dw != w, dh != h},
      {&fns, src + y, cw, ch, dst + dy, cdw, cdh, work + workY, &chroma, cdw != cw, cdh != ch},
      {&fns, src + y * 5 / 4, cw, ch, dst + dy * 5 / 4, cdw, cdh, work + workY + workC, &chroma, cdw != cw,
       cdh != ch},
  };
  // One job for the three planes: a single wait for the frame, and bands of
  // like cost from every plane to spread over the threads. Its first four
  // tasks build the tables, an axis of a geometry each, so that no thread
  // waits for all of them; a band waits for the two of its plane, which tasks
  // of lower index build (RunTasks starts tasks in index order).
  constexpr int kTableTasks = 4;
  int bands[3], firstBand[4] = {kTableTasks};
  for (int p = 0; p < 3; ++p) {
    const int64_t rows = PlaneBandRows(planes[p].dw);
    bands[p] = static_cast<int>(CurrentThreadCount() > 1 ? (planes[p].dh + rows - 1) / rows : 1);
    firstBand[p + 1] = firstBand[p] + bands[p];
  }
  std::atomic<int> built[2] = {{0}, {0}};  // axes ready: luma, chroma
  RunTasks(firstBand[3], [&](int t) {
    if (t < kTableTasks) {
      PlaneAxes* axes = t & 1 ? &chroma : &luma;
      if (t < 2) BuildHorizontalAxis(t & 1 ? cw : w, t & 1 ? cdw : dw, axes);
      else BuildVerticalAxis(t & 1 ? ch : h, t & 1 ? cdh : dh, axes);
      built[t & 1].fetch_add(1, std::memory_order_release);
      return;
    }
    const int p = t < firstBand[1] ? 0 : t < firstBand[2] ? 1 : 2;
    for (int spin = 0; built[p == 0 ? 0 : 1].load(std::memory_order_acquire) < 2; ++spin)
      if (spin >= 64) std::this_thread::yield();
    const int64_t b = t - firstBand[p], n = bands[p], dhp = planes[p].dh;
    ResizePlaneBand(planes[p], dhp * b / n, dhp * (b + 1) / n);
  });
  return 1;
}

}  // namespace lumoconv2
