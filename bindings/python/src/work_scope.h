// The span of one call's work on the library: the GIL released and, once
// set_threads has chosen a pool, the library's frame splitting on.
#ifndef LUMOCONV2_PYTHON_WORK_SCOPE_H
#define LUMOCONV2_PYTHON_WORK_SCOPE_H

#include <pybind11/pybind11.h>

#include <memory>
#include <optional>

#include "lumoconv2/threads.h"

namespace lumoconv2::python {

class WorkScope {
 public:
  WorkScope();
  WorkScope(const WorkScope&) = delete;
  WorkScope& operator=(const WorkScope&) = delete;

 private:
  pybind11::gil_scoped_release release_;
  std::shared_ptr<ThreadPool> pool_;  // kept alive while this call uses it
  std::optional<UseThreads> threads_;
};

}  // namespace lumoconv2::python

#endif
