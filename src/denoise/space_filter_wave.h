// Raster order across threads for the in-place spatial filter.
//
// A pixel sees its upper and left neighbours filtered and its lower ones not.
// Units (single rows, or bands of rows run side by side in vector lanes) are
// filtered piece by piece, left to right; unit u may start piece j once unit
// u - 1 (whose last row lies right above) has finished pieces 0..j + 1. Then
// every upper neighbour up to one column past the piece is final, and unit
// u - 1, which is at least two pieces ahead, never reads a pixel of the row
// below that unit u has already written: exactly the bytes of raster order.
// Units are handed out in increasing order (RunTasks), each plane's after the
// one above it, so the unit a task waits for is always already running and the
// wave cannot stall. A unit may stay further behind than it must (`slack` more pieces): then the two rows that
// meet at the boundary are not written in the same cache lines at once.
#ifndef LUMOCONV2_DENOISE_SPACE_FILTER_WAVE_H
#define LUMOCONV2_DENOISE_SPACE_FILTER_WAVE_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "common/parallel.h"
#include "common/spin_wait.h"

namespace lumoconv2 {
// Internal linkage: the vector files include this too, compiled for their ISA.
namespace {

class RowWave {
 public:
  RowWave(int units, int pieces, int slack)
      : pieces_(pieces), slack_(slack), done_(new (std::nothrow) Progress[units]) {
    if (done_)
      for (int u = 0; u < units; ++u) done_[u].count.store(0, std::memory_order_relaxed);
  }
  bool ok() const { return done_ != nullptr; }

  // Blocks until unit - 1 has finished the pieces piece `piece` of `unit` needs
  // (spin_wait.h: the unit above is usually a few pieces ahead). `seen` is the
  // caller's last reading of that progress, so the shared counter is only read
  // again when the caller has caught up with it.
  void WaitAbove(int unit, int piece, int* seen) const {
    if (unit == 0) return;
    const int need = piece + 2 + slack_ < pieces_ ? piece + 2 + slack_ : pieces_;
    if (*seen >= need) return;
    const std::atomic<int>& above = done_[unit - 1].count;
    SpinUntil([&] { return (*seen = above.load(std::memory_order_acquire)) >= need; });
  }
  // `unit` has finished its pieces 0..count - 1. Published every kBatch pieces
  // and at the end, so the counter's cache line moves between the two cores
  // once per batch rather than once per piece; the batch is short because a
  // unit that has caught up waits for the next publication, and that delay
  // adds up down the wave.
  void Publish(int unit, int count) {
    if (count % kBatch == 0 || count == pieces_) done_[unit].count.store(count, std::memory_order_release);
  }

 private:
  // One cache line per unit: each is written by one thread and read by the next.
  struct alignas(64) Progress {
    std::atomic<int> count;
  };
  static constexpr int kBatch = 2;
  int pieces_, slack_;
  std::unique_ptr<Progress[]> done_;
};

// The units of several planes' waves as one set of tasks for the calling
// thread's pool, in the order of where they start in their plane: unit u of a
// plane of n units comes at u / n, so a chroma unit of half the rows follows
// every second luma unit. Each plane's units keep their order, and the planes'
// waves fill each other's idle threads from the top of the picture to its
// bottom instead of leaving the last part to the largest plane's wave alone.
// filterUnit(plane, unit, wave) filters one unit; without a pool (or when the
// planes hold fewer than two units) filterUnit(plane, -1, nullptr) filters each
// plane whole in raster order.
template <class Fn>
void RunWaves(int planes, const int* units, const int* pieces, int slack, Fn&& filterUnit) {
  constexpr int kMaxPlanes = 3;
  int total = 0;
  for (int k = 0; k < planes; ++k) total += units[k];
  if (planes <= kMaxPlanes && total >= 2 && CurrentThreadCount() > 1) {
    std::unique_ptr<RowWave> waves[kMaxPlanes];
    std::unique_ptr<int[]> order(new (std::nothrow) int[static_cast<std::size_t>(total)]);
    bool ok = order != nullptr;
    for (int k = 0; k < planes && ok; ++k) {
      waves[k].reset(new (std::nothrow) RowWave(units[k], pieces[k], slack));
      ok = waves[k] && waves[k]->ok();
    }
    if (ok) {
      // Merges the planes' unit sequences by u / units[k], the lower plane
      // first on a tie.
      int taken[kMaxPlanes] = {};
      for (int next = 0; next < total; ++next) {
        int pick = -1;
        for (int k = 0; k < planes; ++k)
          if (taken[k] < units[k] &&
              (pick < 0 || int64_t{taken[k]} * units[pick] < int64_t{taken[pick]} * units[k]))
            pick = k;
        order[next] = taken[pick]++ * kMaxPlanes + pick;
      }
      RunTasks(total, [&](int task) {
        const int k = order[task] % kMaxPlanes, u = order[task] / kMaxPlanes;
        filterUnit(k, u, waves[k].get());
      });
      return;
    }
  }
  for (int k = 0; k < planes; ++k) filterUnit(k, -1, nullptr);
}

}  // namespace
}  // namespace lumoconv2

#endif
