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
int ResizePlaneWith(const PlaneRowFns& fns, const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh,
                    uint8_t* work) {
  if (!src || !dst || sw < 1 || sh < 1 || dw < 1 || dh < 1 || dw > kPlaneMaxWidth || dh > kPlaneMaxHeight)
    return 0;
  if (dw != sw && !work) return 0;
  int32_t index[kPlaneMaxWidth], fraction[kPlaneMaxWidth];
  PlaneHBlock blocks[kPlaneMaxWidth / 16];
  const std::size_t dwz = static_cast<std::size_t>(dw), swz = static_cast<std::size_t>(sw);

  const uint8_t* m = src;
  if (dw != sw) {
    BuildPlaneAxis(dw, sw, index, fraction);
    BuildPlaneHBlocks(index, fraction, dw - 1, blocks);
    const PlaneHTable table{index, fraction, blocks, dw - 1};
    // Rows of each pass are independent: bands of them run on the thread pool.
    ForEachBand(sh, BandGranule(dw, 1), [&](int64_t first, int64_t end) {
      for (int64_t r = first; r < end; ++r) {
        const uint8_t* s = src + r * swz;
        uint8_t* out = work + r * dwz;
        fns.horizontal(s, sw, (static_cast<std::size_t>(sh) - r) * swz, out, table);
        out[dw - 1] = s[index[dw - 1]];
      }
    });
    m = work;
  }

  if (dh == sh) {
    std::memcpy(dst, m, dwz * static_cast<std::size_t>(dh));
    return 1;
  }
  BuildPlaneAxis(dh, sh, index, fraction);
  ForEachBand(dh - 1, BandGranule(dw, 1), [&](int64_t first, int64_t end) {
    for (int64_t y = first; y < end; ++y) {
      const int32_t i = index[y];
      fns.vertical(m + i * dwz, m + (i + 1 < sh ? i + 1 : sh - 1) * dwz, fraction[y], dst + y * dwz, dw);
    }
  });
  std::memcpy(dst + (dh - 1) * dwz, m + index[dh - 1] * dwz, dwz);
  return 1;
}

}  // namespace lumoconv2
