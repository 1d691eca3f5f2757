#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace qmk {

using ProcessId = std::uint32_t;

ProcessId current_process_id();

// Records of processes' memory counters, refreshed on demand. Not
// thread-safe: the owner keeps it behind a mutex.
class MemoryProbe {
 public:
  // Re-reads the counters of one process; a process that cannot be read
  // loses its record.
  void refresh_process(ProcessId pid);
  // Working-set (resident) size in bytes from the last refresh, if any.
  std::optional<std::uint64_t> working_set_bytes(ProcessId pid) const;

 private:
  std::unordered_map<ProcessId, std::uint64_t> working_sets_;
};

// Resident size of one process read now; nothing when it cannot be read.
std::optional<std::uint64_t> read_working_set_bytes(ProcessId pid);

}  // namespace qmk
