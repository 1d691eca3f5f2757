#pragma once

#include <oneapi/tbb/parallel_for.h>

#include <cstddef>

namespace qmk {

// Runs `work(i)` for every i in [0, count) on the thread pool and returns when
// all are done. Each call must touch only its own output and thread-safe maps.
template <class Work>
void parallel_for_each_index(std::size_t count, Work&& work) {
  tbb::parallel_for(std::size_t{0}, count, [&](std::size_t i) { work(i); });
}

}  // namespace qmk
