#include "scale/plane_resize.h"

#include <cstddef>
#include <cstring>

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

void PlaneRowH_c(const uint8_t* s, int sw, uint8_t* m, const int32_t* index, const int32_t* fraction, int count,
                 bool /*last*/) {
  for (int x = 0; x < count; ++x) {
    const int32_t i = index[x];
    m[x] = PlaneBlend(s[i], s[i + 1 < sw ? i + 1 : sw - 1], fraction[x]);
  }
}

void PlaneRowV_c(const uint8_t* r0, const uint8_t* r1, int32_t f, uint8_t* d, int n) {
  for (int x = 0; x < n; ++x) d[x] = PlaneBlend(r0[x], r1[x], f);
}

PlaneRowFns PlaneRowFns_c() { return {PlaneRowH_c, PlaneRowV_c}; }

PlaneRowFns BestPlaneRowFns() {
#if LUMOCONV2_ARCH_X86
  if (UseAvx2()) return {PlaneRowH_avx2, PlaneRowV_avx2};
  if (UseSse2()) return {PlaneRowH_sse2, PlaneRowV_sse2};
#endif
  return PlaneRowFns_c();
}

// Horizontal pass into `work` (skipped when the width is unchanged), then the
// vertical pass into dst (a copy when the height is unchanged). The last column
// and the last row are copies of the taps they sit on, not blends.
int ResizePlaneWith(const PlaneRowFns& fns, const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh,
                    uint8_t* work) {
  if (!src || !dst || sw < 1 || sh < 1 || dw < 1 || dh < 1 || dw > kPlaneMaxWidth || dh > kPlaneMaxHeight)
    return 0;
  if (dw != sw && !work) return 0;
  int32_t index[kPlaneMaxWidth], fraction[kPlaneMaxWidth];
  const std::size_t dwz = static_cast<std::size_t>(dw), swz = static_cast<std::size_t>(sw);

  const uint8_t* m = src;
  if (dw != sw) {
    BuildPlaneAxis(dw, sw, index, fraction);
    for (int r = 0; r < sh; ++r) {
      const uint8_t* s = src + r * swz;
      uint8_t* out = work + r * dwz;
      fns.horizontal(s, sw, out, index, fraction, dw - 1, r == sh - 1);
      out[dw - 1] = s[index[dw - 1]];
    }
    m = work;
  }

  if (dh == sh) {
    std::memcpy(dst, m, dwz * static_cast<std::size_t>(dh));
    return 1;
  }
  BuildPlaneAxis(dh, sh, index, fraction);
  for (int y = 0; y < dh - 1; ++y) {
    const int32_t i = index[y];
    fns.vertical(m + i * dwz, m + (i + 1 < sh ? i + 1 : sh - 1) * dwz, fraction[y], dst + y * dwz, dw);
  }
  std::memcpy(dst + (dh - 1) * dwz, m + index[dh - 1] * dwz, dwz);
  return 1;
}

}  // namespace lumoconv2
