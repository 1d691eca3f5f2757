#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>

namespace qmk {

// What one workspace diagnostic scan leaves for the next: the URIs it
// published findings for. `running` lets one scan run at a time; `current`
// cancels the latest scan asked for when a newer one (or a stop) comes.
// Where both locks are held, `running` is taken first.
struct WorkspaceScanState {
  std::mutex running;
  std::set<std::string> published;  // guarded by running

  std::mutex control;
  std::uint64_t generation = 0;                // guarded by control
  std::shared_ptr<std::stop_source> current;  // guarded by control
};

}  // namespace qmk
