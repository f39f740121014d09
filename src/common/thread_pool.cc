// A small pool of worker threads over the standard library.
//
// Each RunTasks call publishes one job (a task count and a shared counter of the
// next task to run) on the pool's queue; the workers and the calling thread take
// tasks from it until none are left, and the caller returns once every task has
// finished and no worker still refers to the job. Jobs of several host threads
// may be queued at once; a worker always serves the oldest. Tasks that run on a
// worker see no pool of their own, so work they split runs inline there.
#include <cstddef>
#include <new>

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
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <vector>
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

struct Job {
  void (*task)(void*, int);
  void* context;
  int count;
  std::atomic<int> next{0};
  int finished = 0;  // guarded by the pool's mutex
  int users = 0;     // workers holding this job; guarded by the pool's mutex
};

struct ThreadPool::Impl {
  std::mutex mutex;
  std::condition_variable work;  // a job was queued, or the pool stops
  std::condition_variable done;  // a job's last task finished or a worker let go of it
  std::deque<Job*> queue;
  std::vector<std::thread> workers;
  bool stopping = false;

  // Runs tasks of `job` until none are left; returns how many ran.
  static int Drain(Job* job) {
    int ran = 0;
    for (int i; (i = job->next.fetch_add(1, std::memory_order_relaxed)) < job->count; ++ran) {
      job->task(job->context, i);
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
  }

  void WorkerLoop() {
    t_inTask = true;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      work.wait(lock, [&] { return stopping || !queue.empty(); });
      if (stopping) return;
      Job* job = queue.front();
      ++job->users;
      lock.unlock();
      const int ran = Drain(job);
      lock.lock();
      Retire(job);
      job->finished += ran;
      --job->users;
      if (job->users == 0 || job->finished == job->count) done.notify_all();
    }
  }

  void Run(int count, void (*task)(void*, int), void* context) {
    Job job;
    job.task = task;
    job.context = context;
    job.count = count;
    {
      std::lock_guard<std::mutex> lock(mutex);
      queue.push_back(&job);
    }
    work.notify_all();
    t_inTask = true;
    const int ran = Drain(&job);
    t_inTask = false;
    std::unique_lock<std::mutex> lock(mutex);
    Retire(&job);
    job.finished += ran;
    done.wait(lock, [&] { return job.finished == job.count && job.users == 0; });
  }
};

ThreadPool::ThreadPool(int threads) : impl_(new (std::nothrow) Impl) {
  if (!impl_) return;
  if (threads < 1) threads = static_cast<int>(std::thread::hardware_concurrency());
  if (threads > 256) threads = 256;
  for (int i = 1; i < threads; ++i) {
    try {
      impl_->workers.emplace_back([this] { impl_->WorkerLoop(); });
    } catch (...) {
      break;  // fewer workers than asked: still correct, only slower
    }
  }
}

ThreadPool::~ThreadPool() {
  if (!impl_) return;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->work.notify_all();
  for (std::thread& t : impl_->workers) t.join();
  delete impl_;
}

int ThreadPool::Threads() const { return impl_ ? static_cast<int>(impl_->workers.size()) + 1 : 1; }

void RunTasks(int count, void (*task)(void*, int), void* context) {
  ThreadPool* pool = t_pool;
  if (count <= 1 || !pool || t_inTask || pool->Threads() <= 1) {
    for (int i = 0; i < count; ++i) task(context, i);
    return;
  }
  PoolAccess::Of(*pool)->Run(count, task, context);
}

#else  // no threads on this platform's runtime

struct ThreadPool::Impl {};
ThreadPool::ThreadPool(int) : impl_(nullptr) {}
ThreadPool::~ThreadPool() = default;
int ThreadPool::Threads() const { return 1; }

void RunTasks(int count, void (*task)(void*, int), void* context) {
  for (int i = 0; i < count; ++i) task(context, i);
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
