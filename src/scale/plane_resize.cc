#include "scale/plane_resize.h"

#include <cstddef>
#include <cstring>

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
  for (int b = 0; b < count / 16; ++b) {
    PlaneHBlock& k = blocks[b];
    const int x0 = b * 16;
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

// Horizontal pass into `work` (skipped when the width is unchanged), then the
// vertical pass into dst (a copy when the height is unchanged). The last column
// and the last row are copies of the taps they sit on, not blends.
//
// Both passes run band by band of destination rows, so a band's horizontal rows
// are still in cache when its vertical pass reads them, and a thread pool takes
// the whole plane in one go. Band [first, end) makes the horizontal rows from
// vIndex[first] (0 for the first band) up to the next band's first one (sh for
// the last band): together every row of `work`, each once. The rows past its
// own that its last blends read, at most two, it makes again in rows of its own.
int ResizePlaneWith(const PlaneRowFns& fns, const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh,
                    uint8_t* work) {
  if (!src || !dst || sw < 1 || sh < 1 || dw < 1 || dh < 1 || dw > kPlaneMaxWidth || dh > kPlaneMaxHeight)
    return 0;
  const bool horizontal = dw != sw, vertical = dh != sh;
  if (horizontal && !work) return 0;
  int32_t index[kPlaneMaxWidth], fraction[kPlaneMaxWidth];
  int32_t vIndex[kPlaneMaxHeight], vFraction[kPlaneMaxHeight];
  PlaneHBlock blocks[kPlaneMaxWidth / 16];
  const std::size_t dwz = static_cast<std::size_t>(dw), swz = static_cast<std::size_t>(sw);
  const PlaneHTable table{index, fraction, blocks, dw - 1};
  if (horizontal) {
    BuildPlaneAxis(dw, sw, index, fraction);
    BuildPlaneHBlocks(index, fraction, dw - 1, blocks);
  }
  if (vertical) BuildPlaneAxis(dh, sh, vIndex, vFraction);
  const uint8_t* m = horizontal ? work : src;
  auto horizontalRow = [&](int64_t r, uint8_t* out) {
    const uint8_t* s = src + r * swz;
    fns.horizontal(s, sw, (static_cast<std::size_t>(sh) - r) * swz, out, table);
    out[dw - 1] = s[index[dw - 1]];
  };

  ForEachBand(dh, BandGranule(dw, 1), [&](int64_t first, int64_t end) {
    if (!vertical) {  // rows in = rows out
      for (int64_t r = first; horizontal && r < end; ++r) horizontalRow(r, work + r * dwz);
      std::memcpy(dst + first * dwz, m + first * dwz, static_cast<std::size_t>(end - first) * dwz);
      return;
    }
    const int64_t lo = first == 0 ? 0 : vIndex[first];
    const int64_t hi = end == dh ? sh : vIndex[end];
    const int64_t blendEnd = end < dh ? end : dh - 1;
    uint8_t extra[2][kPlaneMaxWidth];
    if (horizontal) {
      for (int64_t r = lo; r < hi; ++r) horizontalRow(r, work + r * dwz);
      // Indexes never fall, so the last blend reads the furthest row: at most
      // vIndex[end] + 1 = hi + 1.
      if (blendEnd > first) {
        const int64_t i = vIndex[blendEnd - 1];
        const int64_t furthest = i + 1 < sh ? i + 1 : sh - 1;
        for (int64_t r = hi; r <= furthest && r < hi + 2; ++r) horizontalRow(r, extra[r - hi]);
      }
    }
    auto row = [&](int64_t r) -> const uint8_t* { return horizontal && r >= hi ? extra[r - hi] : m + r * dwz; };
    for (int64_t y = first; y < blendEnd; ++y) {
      const int32_t i = vIndex[y];
      fns.vertical(row(i), row(i + 1 < sh ? i + 1 : sh - 1), vFraction[y], dst + y * dwz, dw);
    }
    if (end == dh) std::memcpy(dst + (dh - 1) * dwz, row(vIndex[dh - 1]), dwz);
  });
  return 1;
}

}  // namespace lumoconv2
