#pragma once

#include <mutex>
#include <set>
#include <string>

namespace qmk {

// What one workspace diagnostic scan leaves for the next: the URIs it
// published findings for. `running` lets one scan run at a time.
struct WorkspaceScanState {
  std::mutex running;
  std::set<std::string> published;  // guarded by running
};

}  // namespace qmk
