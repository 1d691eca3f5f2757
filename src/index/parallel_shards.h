#pragma once

#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_invoke.h>

#include <cstddef>
#include <utility>

#include "index/index_versions.h"

namespace qmk {

// Runs `work(i)` for every i in [0, count) on the thread pool and returns when
// all are done. Each call must touch only its own output and thread-safe maps.
// The work reads the index as the calling thread's view sees it.
template <class Work>
void parallel_for_each_index(std::size_t count, Work&& work) {
  const auto view = current_index_view_handle();
  tbb::parallel_for(std::size_t{0}, count, [&](std::size_t i) {
    const IndexViewScope scope(view);
    work(i);
  });
}

// Runs every function of `work` on the thread pool and returns when all are
// done. The same rules hold as for parallel_for_each_index.
template <class... Work>
void run_together(Work&&... work) {
  const auto view = current_index_view_handle();
  tbb::parallel_invoke([&view, &work] {
    const IndexViewScope scope(view);
    work();
  }...);
}

}  // namespace qmk
