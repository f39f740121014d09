// Byte look-ups in 256-entry tables with Advanced SIMD table instructions:
// the table is four 64-byte quarters; each quarter answers the indices that
// fall in it (tbx leaves the others alone). Included only by *_neon.cc files.
#ifndef LUMOCONV2_ENGINE_TABLE_LOOKUP_NEON_H
#define LUMOCONV2_ENGINE_TABLE_LOOKUP_NEON_H

#include <arm_neon.h>

#include <cstdint>

namespace lumoconv2 {
namespace {

struct ByteTable256 {
  uint8x16x4_t q[4];
  explicit ByteTable256(const uint8_t* table) {
    for (int k = 0; k < 4; ++k) q[k] = vld1q_u8_x4(table + 64 * k);
  }
};

// table[idx] for 16 indices.
inline uint8x16_t Lookup256(const ByteTable256& t, uint8x16_t idx) {
  const uint8x16_t step = vdupq_n_u8(64);
  uint8x16_t r = vqtbl4q_u8(t.q[0], idx);
  idx = vsubq_u8(idx, step);
  r = vqtbx4q_u8(r, t.q[1], idx);
  idx = vsubq_u8(idx, step);
  r = vqtbx4q_u8(r, t.q[2], idx);
  idx = vsubq_u8(idx, step);
  return vqtbx4q_u8(r, t.q[3], idx);
}

}  // namespace
}  // namespace lumoconv2

#endif
