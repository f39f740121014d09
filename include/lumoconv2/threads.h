// Opt-in frame splitting across threads.
//
// No thread is ever started until the caller makes a pool. While a UseThreads
// scope is open on a thread (or LC2UseThreadPool was called on it), the
// operations that thread calls split their frame into bands run on the pool's
// threads; the output bytes are the same for every thread count. Several host
// threads may use one pool at the same time; a pool must outlive every scope
// that names it.
#ifndef LUMOCONV2_THREADS_H
#define LUMOCONV2_THREADS_H

#include "lumoconv2/export.h"

#ifdef __cplusplus
namespace lumoconv2 {

class LUMOCONV2_API ThreadPool {
 public:
  // `threads` counts the calling thread too: a pool of N starts N - 1 workers.
  // Below 1: one per processor core.
  explicit ThreadPool(int threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Threads a frame is split over (workers plus the calling thread).
  int Threads() const;

  struct Impl;

 private:
  friend struct PoolAccess;
  Impl* impl_;
};

// For its lifetime, operations called on this thread use `pool`; the previous
// choice (another pool, or none) comes back when it ends.
class LUMOCONV2_API UseThreads {
 public:
  explicit UseThreads(ThreadPool& pool);
  ~UseThreads();
  UseThreads(const UseThreads&) = delete;
  UseThreads& operator=(const UseThreads&) = delete;

 private:
  ThreadPool* previous_;
};

}  // namespace lumoconv2
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LC2ThreadPool LC2ThreadPool;

// A pool of `threads` (below 1: one per core); null if it cannot be made.
LUMOCONV2_API LC2ThreadPool* LC2CreateThreadPool(int threads);
LUMOCONV2_API void LC2DestroyThreadPool(LC2ThreadPool* pool);
// For the calling thread; null goes back to one thread.
LUMOCONV2_API void LC2UseThreadPool(LC2ThreadPool* pool);

#ifdef __cplusplus
}
#endif

#endif
