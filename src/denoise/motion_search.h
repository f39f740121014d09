// Directional SAD descent of one 8x8 block, shared by every SAD implementation.
#ifndef LUMOCONV2_DENOISE_MOTION_SEARCH_H
#define LUMOCONV2_DENOISE_MOTION_SEARCH_H

#include <cstddef>
#include <cstdint>

#include "common/cpu.h"
#include "lumoconv2/types.h"

namespace lumoconv2 {

// Zero-displacement SADs below this (after the 64 bias) end the search at once.
constexpr int kZeroBias = 64;
constexpr int kEarlyExit = 896;

// sad(dx, dy) is the SAD of the block against the reference displaced by
// (dx, dy). Zero keeps a bias of 64 throughout; candidates right, left, down,
// up around the centre in that order, strictly better wins, the opposite of the
// last accepted direction is blocked; up to three rounds of step 2, then one of
// step 1. Edge flags keep every candidate inside the picture.
template <class Sad>
inline int DescendBlock(const Sad& sad, S_MV& out, bool leftEdge, bool topEdge, bool rightEdge,
                        bool bottomEdge) {
  int best = sad(0, 0) - kZeroBias;
  if (best < kEarlyExit) {
    out.x = 0;
    out.y = 0;
    return best;
  }
  enum Dir { kNone, kRight, kLeft, kDown, kUp };
  const int right = rightEdge ? 0 : 8, left = leftEdge ? 0 : -8;
  const int down = bottomEdge ? 0 : 8, up = topEdge ? 0 : -8;
  int step = 2, rounds = 0, last = kNone;
  int mx = 0, my = 0, bx = 0, by = 0;
  for (;;) {
    if (mx + step < right && last != kLeft) {
      const int c = sad(mx + step, my);
      if (c < best) best = c, bx = mx + step, by = my, last = kRight;
    }
    if (mx - step > left && last != kRight) {
      const int c = sad(mx - step, my);
      if (c < best) best = c, bx = mx - step, by = my, last = kLeft;
    }
    if (my + step < down && last != kUp) {
      const int c = sad(mx, my + step);
      if (c < best) best = c, bx = mx, by = my + step, last = kDown;
    }
    if (my - step > up && last != kDown) {
      const int c = sad(mx, my - step);
      if (c < best) best = c, bx = mx, by = my - step, last = kUp;
    }
    if (step == 1) break;
    ++rounds;
    if ((bx == mx && by == my) || rounds == 3) {
      step = 1;
      last = kNone;
    }
    mx = bx;
    my = by;
  }
  out.x = static_cast<int16_t>(bx);
  out.y = static_cast<int16_t>(by);
  return best;
}

// Fills a motion field of bw x bh blocks over luma planes with rows w bytes
// apart, SAD by HeldSad(cur, curStride, ref, refStride) (the block held in
// registers). With a gate, blocks whose gate entry is (0, 0) get (0, 0)
// unsearched. Only block rows firstRow..endRow-1 are searched (the edges stay
// those of the whole field).
template <class HeldSad>
inline void SearchFieldRows(const uint8_t* cur, const uint8_t* ref, int w, int bw, int bh, int firstRow,
                            int endRow, S_MV* field, const S_MV* gate) {
  for (int by = firstRow; by < endRow; ++by) {
    for (int bx = 0; bx < bw; ++bx) {
      S_MV& mv = field[by * bw + bx];
      if (gate && gate[by * bw + bx].x == 0 && gate[by * bw + bx].y == 0) {
        mv.x = 0;
        mv.y = 0;
        continue;
      }
      const std::size_t at = static_cast<std::size_t>(8 * by) * w + 8 * bx;
      DescendBlock(HeldSad(cur + at, w, ref + at, w), mv, bx == 0, by == 0, bx == bw - 1, by == bh - 1);
    }
  }
}

#if LUMOCONV2_ARCH_X86
void SearchField_sse2(const uint8_t* cur, const uint8_t* ref, int w, int bw, int bh, int firstRow,
                      int endRow, S_MV* field, const S_MV* gate);
#endif
#if LUMOCONV2_ARCH_ARM64
void SearchField_neon(const uint8_t* cur, const uint8_t* ref, int w, int bw, int bh, int firstRow,
                      int endRow, S_MV* field, const S_MV* gate);
#endif

}  // namespace lumoconv2

#endif
