// Directional SAD descent of one 8x8 block, shared by every SAD implementation.
#ifndef LUMOCONV2_DENOISE_MOTION_SEARCH_H
#define LUMOCONV2_DENOISE_MOTION_SEARCH_H

#include <cstddef>
#include <cstdint>

#include "common/cpu.h"
#include "common/isa_namespace.h"
#include "denoise/denoise_kernels.h"
#include "lumoconv2/types.h"

namespace lumoconv2 {

// Zero-displacement SADs below this (after the 64 bias) end the search at once.
constexpr int kZeroBias = 64;
constexpr int kEarlyExit = 896;

// Directions of the descent, in the order each round tries them.
enum SearchDirection { kRight, kLeft, kDown, kUp, kNoDirection };
constexpr int kDirX[4] = {1, -1, 0, 0};
constexpr int kDirY[4] = {0, 0, 1, -1};
constexpr int kOpposite[5] = {kLeft, kRight, kUp, kDown, kNoDirection};

LUMOCONV2_ISA_BEGIN
// A block's descent so far: the best cost, its position, the last accepted
// direction.
struct Descent {
  int best, x, y, last;
};

// Candidate `dir` at (x, y): taken when strictly better than the best and its
// direction is not the opposite of the last accepted one (written without
// branches: the outcome depends on the picture).
inline void Offer(Descent& d, int dir, int x, int y, int cost) {
  const bool take = d.last != kOpposite[dir] && cost < d.best;
  d.best = take ? cost : d.best;
  d.x = take ? x : d.x;
  d.y = take ? y : d.y;
  d.last = take ? dir : d.last;
}

// sad(dx, dy) is the SAD of the block against the reference displaced by
// (dx, dy). Zero keeps a bias of 64 throughout; candidates right, left, down,
// up around the centre in that order, strictly better wins, the opposite of the
// last accepted direction is blocked; up to three rounds of step 2, then one of
// step 1. Edge flags keep every candidate inside the picture.
template <class Sad>
inline int DescendBlock(const Sad& sad, S_MV& out, bool leftEdge, bool topEdge, bool rightEdge,
                        bool bottomEdge) {
  Descent d{sad(0, 0) - kZeroBias, 0, 0, kNoDirection};
  if (d.best < kEarlyExit) {
    out.x = 0;
    out.y = 0;
    return d.best;
  }
  // Exclusive reach from zero in each direction.
  const int reach[4] = {rightEdge ? 0 : 8, leftEdge ? 0 : 8, bottomEdge ? 0 : 8, topEdge ? 0 : 8};
  int step = 2, rounds = 0;
  for (;;) {
    const int cx = d.x, cy = d.y;
    for (int dir = 0; dir < 4; ++dir) {
      const int x = cx + step * kDirX[dir], y = cy + step * kDirY[dir];
      if (x * kDirX[dir] + y * kDirY[dir] < reach[dir] && d.last != kOpposite[dir]) Offer(d, dir, x, y, sad(x, y));
    }
    if (step == 1) break;
    ++rounds;
    if ((d.x == cx && d.y == cy) || rounds == 3) {
      step = 1;
      d.last = kNoDirection;
    }
  }
  out.x = static_cast<int16_t>(d.x);
  out.y = static_cast<int16_t>(d.y);
  return d.best;
}

// With a gate whose entry i is (0, 0), block i gets (0, 0) unsearched.
inline bool GateShut(const S_MV* gate, int i, S_MV& mv) {
  if (!gate || gate[i].x != 0 || gate[i].y != 0) return false;
  mv.x = 0;
  mv.y = 0;
  return true;
}

// The rows block row by + 1 adds to what row by reads, a cache line of each
// from `column`: its own rows of cur and the bottom eight of its reference
// window. Called each time row by reaches a new line (every eighth block).
LUMOCONV2_PREFETCH_INLINE void PrefetchNextRow(const uint8_t* cur, const uint8_t* ref, int w, int bh, int by,
                                               std::size_t column) {
  if (by + 1 < bh) {
    const uint8_t* own = cur + static_cast<std::size_t>(8 * (by + 1)) * w + column;
    for (int r = 0; r < 8; ++r) Prefetch(own + static_cast<std::size_t>(r) * w);
  }
  if (by + 2 < bh) {
    const uint8_t* window = ref + static_cast<std::size_t>(8 * (by + 2)) * w + column;
    for (int r = 0; r < 8; ++r) Prefetch(window + static_cast<std::size_t>(r) * w);
  }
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
      if (bx % 8 == 0) PrefetchNextRow(cur, ref, w, bh, by, static_cast<std::size_t>(8 * bx));
      S_MV& mv = field[by * bw + bx];
      if (GateShut(gate, by * bw + bx, mv)) continue;
      const std::size_t at = static_cast<std::size_t>(8 * by) * w + 8 * bx;
      DescendBlock(HeldSad(cur + at, w, ref + at, w), mv, bx == 0, by == 0, bx == bw - 1, by == bh - 1);
    }
  }
}

// One round of an interior block around its best position, with the costs of
// all four candidates (right, left, down, up) known.
inline void OfferRound(Descent& d, int step, const int* cost) {
  const int cx = d.x, cy = d.y;
  for (int dir = 0; dir < 4; ++dir) Offer(d, dir, cx + step * kDirX[dir], cy + step * kDirY[dir], cost[dir]);
}

// SearchFieldRows with the rounds of interior blocks computed whole: Cross
// gives Cross::Block Cross::Make(const HeldSad&) and
// Cross::Costs<step>(block, x, y, cost), the four costs of a round around (x, y).
//
// Interior blocks (1 <= bx <= bw - 3, 1 <= by <= bh - 2) have every candidate
// inside the picture, and Costs may read 16 bytes from column 8bx + x - step of
// rows 8by + y - step .. 8by + y + step + 7, all inside too. Their descent is
// always three rounds of step 2 and one of step 1: a round that finds nothing
// better leaves the descent as it was, so repeating it until the third changes
// nothing. Searches are queued and kLanes of them descend side by side, so one
// block's rounds overlap another's instead of waiting on its own choices.
template <class HeldSad, class Cross>
inline void SearchFieldRowsCross(const uint8_t* cur, const uint8_t* ref, int w, int bw, int bh, int firstRow,
                                 int endRow, S_MV* field, const S_MV* gate) {
  constexpr int kLanes = 4;
  struct Lane {
    typename Cross::Block block;
    Descent d;
    S_MV* out;
  };
  Lane lanes[kLanes];
  int queued = 0;
  const auto descend = [&] {
    for (int round = 0; round < 3; ++round) {
      alignas(16) int cost[kLanes][4];
      for (int i = 0; i < queued; ++i) Cross::template Costs<2>(lanes[i].block, lanes[i].d.x, lanes[i].d.y, cost[i]);
      for (int i = 0; i < queued; ++i) OfferRound(lanes[i].d, 2, cost[i]);
    }
    alignas(16) int cost[kLanes][4];
    for (int i = 0; i < queued; ++i) {
      lanes[i].d.last = kNoDirection;
      Cross::template Costs<1>(lanes[i].block, lanes[i].d.x, lanes[i].d.y, cost[i]);
    }
    for (int i = 0; i < queued; ++i) {
      OfferRound(lanes[i].d, 1, cost[i]);
      lanes[i].out->x = static_cast<int16_t>(lanes[i].d.x);
      lanes[i].out->y = static_cast<int16_t>(lanes[i].d.y);
    }
    queued = 0;
  };
  for (int by = firstRow; by < endRow; ++by) {
    const bool interiorRow = by >= 1 && by <= bh - 2;
    for (int bx = 0; bx < bw; ++bx) {
      if (bx % 8 == 0) PrefetchNextRow(cur, ref, w, bh, by, static_cast<std::size_t>(8 * bx));
      S_MV& mv = field[by * bw + bx];
      if (GateShut(gate, by * bw + bx, mv)) continue;
      const std::size_t at = static_cast<std::size_t>(8 * by) * w + 8 * bx;
      const HeldSad held(cur + at, w, ref + at, w);
      if (!interiorRow || bx == 0 || bx >= bw - 2) {
        DescendBlock(held, mv, bx == 0, by == 0, bx == bw - 1, by == bh - 1);
        continue;
      }
      const int best = held(0, 0) - kZeroBias;
      if (best < kEarlyExit) {
        mv.x = 0;
        mv.y = 0;
        continue;
      }
      lanes[queued++] = Lane{Cross::Make(held), Descent{best, 0, 0, kNoDirection}, &mv};
      if (queued == kLanes) descend();
    }
  }
  if (queued) descend();
}
LUMOCONV2_ISA_END

#if LUMOCONV2_ARCH_X86
void SearchField_sse2(const uint8_t* cur, const uint8_t* ref, int w, int bw, int bh, int firstRow,
                      int endRow, S_MV* field, const S_MV* gate);
void SearchField_avx2(const uint8_t* cur, const uint8_t* ref, int w, int bw, int bh, int firstRow,
                      int endRow, S_MV* field, const S_MV* gate);
#endif
#if LUMOCONV2_ARCH_ARM64
void SearchField_neon(const uint8_t* cur, const uint8_t* ref, int w, int bw, int bh, int firstRow,
                      int endRow, S_MV* field, const S_MV* gate);
#endif

}  // namespace lumoconv2

#endif
