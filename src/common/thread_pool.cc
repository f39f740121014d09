// A small pool of worker threads over the standard library.
//
// Each RunTasks call publishes one job (a task count and a shared counter of the
// next task to run) on the pool's queue; the workers and the calling thread take
// tasks from it until none are left, and the caller returns once every task has
// finished and no worker still refers to the job. Each task learns its thread's
// slot: 0 for the caller, 1.. for the workers (a worker serves one job at a
// time). Jobs of several host threads may be queued at once; a worker always
// serves the oldest. Tasks that run on a worker see no pool of their own, so
// work they split runs inline there.
//
// Operations often split several passes in a row, and frames follow each other
// closely: a worker that runs out of jobs, and a caller waiting for the last
// tasks of its job, spin for a short while before they sleep, so a job
// published soon after the last one starts at once on every thread instead of
// after a wake-up through the kernel for each.
#include <cstddef>
#include <new>

#include "common/cpu.h"
#include "common/parallel.h"
#include "lumoconv2/threads.h"

// libstdc++ built for a thread model without gthreads (MinGW's win32 model in
// older releases) has no std::thread or std::mutex: pools then run on the
// calling thread alone, with the same bytes.
#if defined(__GLIBCXX__) && !defined(_GLIBCXX_HAS_GTHREADS)
#define LUMOCONV2_HAVE_THREADS 0
#else
#define LUMOCONV2_HAVE_THREADS 1
#endif

#if LUMOCONV2_HAVE_THREADS
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "common/spin_wait.h"
#endif

namespace lumoconv2 {

namespace {
thread_local ThreadPool* t_pool = nullptr;
thread_local bool t_inTask = false;
}  // namespace

struct PoolAccess {
  static ThreadPool::Impl* Of(ThreadPool& pool) { return pool.impl_; }
};

#if LUMOCONV2_HAVE_THREADS

namespace {

// How long a worker looks for the next job, and a caller for its job's end,
// before sleeping: longer than the gap between the passes of one operation,
// short enough that an idle pool costs next to nothing.
constexpr std::chrono::microseconds kSpinTime{200};

// Polls `ready` for up to kSpinTime, giving the processor up now and then so
// that a busy machine runs its other threads; returns ready().
template <class Ready>
bool SpinFor(Ready&& ready) {
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return true;
      CpuRelax();
    }
    if (std::chrono::steady_clock::now() >= until) return ready();
    std::this_thread::yield();
  }
}

}  // namespace

struct Job {
  void (*task)(void*, int, int);
  void* context;
  int count;
  std::atomic<int> next{0};
  // Changed under the pool's mutex, read without it by the spinning caller.
  std::atomic<int> finished{0};  // tasks that have run
  std::atomic<int> users{0};     // workers holding this job
};

struct ThreadPool::Impl {
  std::mutex mutex;
  std::condition_variable work;  // a job was queued, or the pool stops
  std::condition_variable done;  // a worker let go of a job
  std::deque<Job*> queue;        // guarded by the mutex
  std::atomic<std::size_t> queued{0};  // queue.size(), for spinning workers
  std::atomic<bool> stopping{false};
  int sleepers = 0;  // workers waiting on `work`; guarded by the mutex
  int waiters = 0;   // callers waiting on `done`; guarded by the mutex
  std::vector<std::thread> workers;

  // Runs tasks of `job` on `slot` until none are left; returns how many ran.
  static int Drain(Job* job, int slot) {
    int ran = 0;
    for (int i; (i = job->next.fetch_add(1, std::memory_order_relaxed)) < job->count; ++ran) {
      job->task(job->context, i, slot);
    }
    return ran;
  }

  void Retire(Job* job) {  // mutex held: no new worker picks the job up
    for (auto it = queue.begin(); it != queue.end(); ++it) {
      if (*it == job) {
        queue.erase(it);
        break;
      }
    }
    queued.store(queue.size(), std::memory_order_relaxed);
  }

  void WorkerLoop(int slot) {
    t_inTask = true;
    for (;;) {
      SpinFor([&] {
        return queued.load(std::memory_order_relaxed) > 0 || stopping.load(std::memory_order_relaxed);
      });
      std::unique_lock<std::mutex> lock(mutex);
      while (queue.empty() && !stopping.load(std::memory_order_relaxed)) {
        ++sleepers;
        work.wait(lock);
        --sleepers;
      }
      if (stopping.load(std::memory_order_relaxed)) return;
      Job* job = queue.front();
      job->users.fetch_add(1, std::memory_order_relaxed);
      lock.unlock();
      const int ran = Drain(job, slot);
      lock.lock();
      Retire(job);
      job->finished.fetch_add(ran, std::memory_order_relaxed);
      // The last touch of the job: its caller may return as soon as it sees this.
      job->users.fetch_sub(1, std::memory_order_release);
      if (waiters > 0) done.notify_all();
    }
  }

  void Run(int count, void (*task)(void*, int, int), void* context) {
    Job job;
    job.task = task;
    job.context = context;
    job.count = count;
    bool wake;
    {
      std::lock_guard<std::mutex> lock(mutex);
      queue.push_back(&job);
      queued.store(queue.size(), std::memory_order_relaxed);
      wake = sleepers > 0;
    }
    if (wake) work.notify_all();
    t_inTask = true;
    const int ran = Drain(&job, 0);
    t_inTask = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      Retire(&job);
      job.finished.fetch_add(ran, std::memory_order_relaxed);
    }
    // Retired: users only falls now, and reads 0 once every worker that took
    // the job has let go of it (after its tasks' writes).
    const auto complete = [&] {
      return job.users.load(std::memory_order_acquire) == 0 &&
             job.finished.load(std::memory_order_relaxed) == job.count;
    };
    if (SpinFor(complete)) return;
    std::unique_lock<std::mutex> lock(mutex);
    ++waiters;
    done.wait(lock, complete);
    --waiters;
  }
};

ThreadPool::ThreadPool(int threads) : impl_(new (std::nothrow) Impl) {
  if (!impl_) return;
  if (threads < 1) threads = static_cast<int>(std::thread::hardware_concurrency());
  if (threads > kMaxPoolThreads) threads = kMaxPoolThreads;
  for (int i = 1; i < threads; ++i) {
    try {
      impl_->workers.emplace_back([this, i] { impl_->WorkerLoop(i); });
    } catch (...) {
      break;  // fewer workers than asked: still correct, only slower
    }
  }
}

ThreadPool::~ThreadPool() {
  if (!impl_) return;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->stopping.store(true, std::memory_order_relaxed);
  }
  impl_->work.notify_all();
  for (std::thread& t : impl_->workers) t.join();
  delete impl_;
}

int ThreadPool::Threads() const { return impl_ ? static_cast<int>(impl_->workers.size()) + 1 : 1; }

void RunTasksOnSlots(int count, void (*task)(void*, int, int), void* context) {
  ThreadPool* pool = t_pool;
  if (count <= 1 || !pool || t_inTask || pool->Threads() <= 1) {
    for (int i = 0; i < count; ++i) task(context, i, 0);
    return;
  }
  PoolAccess::Of(*pool)->Run(count, task, context);
}

void RunTasks(int count, void (*task)(void*, int), void* context) {
  struct Plain {
    void (*task)(void*, int);
    void* context;
  } plain{task, context};
  RunTasksOnSlots(
      count, [](void* p, int i, int) { static_cast<Plain*>(p)->task(static_cast<Plain*>(p)->context, i); }, &plain);
}

#else  // no threads on this platform's runtime

struct ThreadPool::Impl {};
ThreadPool::ThreadPool(int) : impl_(nullptr) {}
ThreadPool::~ThreadPool() = default;
int ThreadPool::Threads() const { return 1; }

void RunTasks(int count, void (*task)(void*, int), void* context) {
  for (int i = 0; i < count; ++i) task(context, i);
}

void RunTasksOnSlots(int count, void (*task)(void*, int, int), void* context) {
  for (int i = 0; i < count; ++i) task(context, i, 0);
}

#endif

int CurrentThreadCount() {
  ThreadPool* pool = t_pool;
  return pool && !t_inTask ? pool->Threads() : 1;
}

UseThreads::UseThreads(ThreadPool& pool) : previous_(t_pool) { t_pool = &pool; }
UseThreads::~UseThreads() { t_pool = previous_; }

}  // namespace lumoconv2

struct LC2ThreadPool {
  lumoconv2::ThreadPool pool;
  explicit LC2ThreadPool(int threads) : pool(threads) {}
};

extern "C" LC2ThreadPool* LC2CreateThreadPool(int threads) {
  return new (std::nothrow) LC2ThreadPool(threads);
}

extern "C" void LC2DestroyThreadPool(LC2ThreadPool* pool) {
  if (pool && lumoconv2::t_pool == &pool->pool) lumoconv2::t_pool = nullptr;
  delete pool;
}

extern "C" void LC2UseThreadPool(LC2ThreadPool* pool) { lumoconv2::t_pool = pool ? &pool->pool : nullptr; }
