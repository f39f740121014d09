// Plane rows, Advanced SIMD. Both passes blend 16 columns per step as
// a + ((2 (b - a) * 32 f) >> 16), which equals ((1024 - f) a + f b) >> 10
// exactly (arithmetic shifts floor); the doubling high multiply gives that
// product directly and cannot saturate (|b - a| <= 255, 32 f < 32768).
// Horizontal taps come from the block's 32-byte window by table look-ups where
// the block has one, else from per-column loads.
#include "common/cpu.h"
#include "scale/plane_resize.h"

#if LUMOCONV2_ARCH_ARM64
#include <arm_neon.h>

namespace lumoconv2 {

namespace {

inline uint8x16_t Blend16(uint8x16_t a, uint8x16_t b, int16x8_t wlo, int16x8_t whi) {
  const int16x8_t alo = vreinterpretq_s16_u16(vmovl_u8(vget_low_u8(a)));
  const int16x8_t ahi = vreinterpretq_s16_u16(vmovl_high_u8(a));
  const int16x8_t dlo = vsubq_s16(vreinterpretq_s16_u16(vmovl_u8(vget_low_u8(b))), alo);
  const int16x8_t dhi = vsubq_s16(vreinterpretq_s16_u16(vmovl_high_u8(b)), ahi);
  const int16x8_t lo = vaddq_s16(alo, vqdmulhq_s16(dlo, wlo));
  const int16x8_t hi = vaddq_s16(ahi, vqdmulhq_s16(dhi, whi));
  return vcombine_u8(vqmovun_s16(lo), vqmovun_s16(hi));
}

// 32 f of 8 columns.
inline int16x8_t Weights8(const int32_t* fraction) {
  const int32x4_t lo = vld1q_s32(fraction), hi = vld1q_s32(fraction + 4);
  return vshlq_n_s16(vcombine_s16(vmovn_s32(lo), vmovn_s32(hi)), 5);
}

}  // namespace

void PlaneRowH_neon(const uint8_t* s, int sw, std::size_t avail, uint8_t* m, const PlaneHTable& t) {
  // A pair s[i], s[i + 1] stays in the row for every interpolated column once
  // the row has 2 pixels; rows of 1 take the per-pixel path.
  const auto block = [&](int x0, const PlaneHBlock& k) {
    uint8x16_t v;
    if (k.vector && static_cast<std::size_t>(k.base) + 32 <= avail) {
      const uint8x16x2_t window = {{vld1q_u8(s + k.base), vld1q_u8(s + k.base + 16)}};
      const uint8x16_t a = vqtbl2q_u8(window, vld1q_u8(k.idx));
      const uint8x16_t b = vqtbl2q_u8(window, vld1q_u8(k.idx + 16));
      v = Blend16(a, b, vld1q_s16(k.weight), vld1q_s16(k.weight + 8));
    } else {
      uint8_t a[16], b[16];
      for (int c = 0; c < 16; ++c) {
        const int32_t i = t.index[x0 + c];
        a[c] = s[i];
        b[c] = s[i + 1];
      }
      v = Blend16(vld1q_u8(a), vld1q_u8(b), Weights8(t.fraction + x0), Weights8(t.fraction + x0 + 8));
    }
    vst1q_u8(m + x0, v);
  };
  int x = 0;
  if (sw >= 2) {
    for (; x + 16 <= t.count; x += 16) block(x, t.blocks[x / 16]);
    // The last columns: the block that ends with them.
    if (x < t.count && t.count >= 16) {
      block(t.count - 16, t.blocks[t.count / 16]);
      x = t.count;
    }
  }
  PlaneRowHTail(s, sw, m, t, x);
}

void PlaneRowV_neon(const uint8_t* r0, const uint8_t* r1, int32_t f, uint8_t* d, int n) {
  const int16x8_t w = vdupq_n_s16(static_cast<int16_t>(f * 32));
  int x = 0;
  for (; x + 16 <= n; x += 16) vst1q_u8(d + x, Blend16(vld1q_u8(r0 + x), vld1q_u8(r1 + x), w, w));
  PlaneRowV_c(r0 + x, r1 + x, f, d + x, n - x);
}

const PlaneRowFns kPlaneRowFns_neon = {PlaneRowH_neon, PlaneRowV_neon};

}  // namespace lumoconv2

#endif
