#include "work_scope.h"

#include <mutex>

#include "python_module.h"

namespace lumoconv2::python {

namespace {

namespace py = pybind11;

std::mutex g_poolMutex;
std::shared_ptr<ThreadPool> g_pool;  // null: every call on its own thread

std::shared_ptr<ThreadPool> CurrentPool() {
  std::lock_guard<std::mutex> lock(g_poolMutex);
  return g_pool;
}

void SetThreads(int threads) {
  if (threads < 0) throw py::value_error("threads: expected 0 (one per core) or a count from 1");
  std::shared_ptr<ThreadPool> pool;
  {
    py::gil_scoped_release release;  // starting or joining workers takes a while
    if (threads != 1) pool = std::make_shared<ThreadPool>(threads);
    if (pool && pool->Threads() == 1) pool.reset();
    std::lock_guard<std::mutex> lock(g_poolMutex);
    g_pool.swap(pool);
    // The previous pool ends here, or when the last call using it returns.
  }
}

int Threads() {
  const std::shared_ptr<ThreadPool> pool = CurrentPool();
  return pool ? pool->Threads() : 1;
}

}  // namespace

WorkScope::WorkScope() : pool_(CurrentPool()) {
  if (pool_) threads_.emplace(*pool_);
}

void RegisterThreads(py::module_& m) {
  m.def("set_threads", &SetThreads, py::arg("threads"),
        "Splits each frame over this many threads (0: one per processor core; 1, the\n"
        "default: none are started). The bytes are the same for every count.");
  m.def("threads", &Threads, "The number of threads a frame is split over.");
}

}  // namespace lumoconv2::python
