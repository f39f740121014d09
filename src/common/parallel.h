// Splitting work over the calling thread's pool (see lumoconv2/threads.h).
#ifndef LUMOCONV2_COMMON_PARALLEL_H
#define LUMOCONV2_COMMON_PARALLEL_H

#include <cstdint>

#include "common/isa_namespace.h"

namespace lumoconv2 {

// The most threads a pool runs (workers plus the calling thread).
constexpr int kMaxPoolThreads = 256;

// Threads the calling thread's operations may use: 1 unless a pool is in use.
int CurrentThreadCount();

// Calls task(i) for every i in [0, count), spread over the calling thread's
// pool (on this thread alone when none is in use, or from inside a task).
// Returns once every task has finished. Tasks are started in increasing index
// order (each by a thread that runs it to the end, or all in turn on this
// thread), so a task may wait for one with a lower index, never for a higher
// one: the wavefront passes and in-order write-backs rely on this.
void RunTasks(int count, void (*task)(void* context, int index), void* context);

// RunTasks that also tells each task which of the call's threads runs it:
// `slot` is 0 on the calling thread and 1.. on the pool's workers, always below
// the CurrentThreadCount() seen by the caller. A slot runs one task of the call
// at a time, so tasks may share scratch memory kept per slot.
void RunTasksOnSlots(int count, void (*task)(void* context, int index, int slot), void* context);

LUMOCONV2_ISA_BEGIN
template <class Fn>
void RunTasks(int count, Fn&& fn) {
  RunTasks(count, [](void* c, int i) { (*static_cast<Fn*>(c))(i); }, &fn);
}

// fn(index, slot) for every index, as RunTasksOnSlots.
template <class Fn>
void RunTasksOnSlots(int count, Fn&& fn) {
  RunTasksOnSlots(count, [](void* c, int i, int slot) { (*static_cast<Fn*>(c))(i, slot); }, &fn);
}

// Splits [0, total) into at most CurrentThreadCount() * 4 bands whose starts are
// multiples of `granule`, and calls fn(begin, end) for each, in parallel.
template <class Fn>
void ForEachBand(int64_t total, int64_t granule, Fn&& fn) {
  if (total <= 0) return;
  if (granule < 1) granule = 1;
  const int threads = CurrentThreadCount();
  const int64_t granules = (total + granule - 1) / granule;
  int64_t bands = threads > 1 ? int64_t{threads} * 4 : 1;
  if (bands > granules) bands = granules;
  if (bands <= 1) {
    fn(int64_t{0}, total);
    return;
  }
  RunTasks(static_cast<int>(bands), [&](int i) {
    const int64_t begin = granules * i / bands * granule;
    int64_t end = granules * (i + 1) / bands * granule;
    if (end > total) end = total;
    if (begin < end) fn(begin, end);
  });
}

// Units of `unitPixels` rows of `width` pixels that make a band worth a task of
// its own (about 64K pixels), so small frames are not split at all.
inline int64_t BandGranule(int64_t width, int64_t unitRows) {
  const int64_t unit = width * unitRows;
  const int64_t kMinBandPixels = 65536;
  return unit <= 0 ? 1 : (kMinBandPixels + unit - 1) / unit;
}
LUMOCONV2_ISA_END

}  // namespace lumoconv2

#endif
