/*
 * Reads a process's resident memory from the operating system and keeps the last reading per
 * process, so that working_set_bytes answers from the stored map and only refresh_process measures
 * anew.
 */
#include "utils/memory_probe.h"

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <unistd.h>

#include <fstream>
#include <string>
#endif

namespace qmk {

#ifdef _WIN32

ProcessId current_process_id() { return static_cast<ProcessId>(GetCurrentProcessId()); }

std::optional<std::uint64_t> read_working_set_bytes(ProcessId pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (!process) return std::nullopt;
  PROCESS_MEMORY_COUNTERS counters{};
  const BOOL ok = GetProcessMemoryInfo(process, &counters, sizeof counters);
  // Closed before the result is tested, so the handle is released on failure too.
  CloseHandle(process);
  if (!ok) return std::nullopt;
  return static_cast<std::uint64_t>(counters.WorkingSetSize);
}

#else

ProcessId current_process_id() { return static_cast<ProcessId>(::getpid()); }

std::optional<std::uint64_t> read_working_set_bytes(ProcessId pid) {
  // statm: total program size, then resident pages.
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  std::uint64_t size_pages = 0;
  std::uint64_t resident_pages = 0;
  // A process that is gone has no statm file, and the failed extraction then yields no value.
  if (!(statm >> size_pages >> resident_pages)) return std::nullopt;
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page <= 0) return std::nullopt;
  // statm counts pages: 1000 resident pages of 4096 bytes make 4096000 bytes.
  return resident_pages * static_cast<std::uint64_t>(page);
}

#endif

void MemoryProbe::refresh_process(ProcessId pid) {
  if (auto bytes = read_working_set_bytes(pid)) working_sets_[pid] = *bytes;
  else working_sets_.erase(pid);
}

std::optional<std::uint64_t> MemoryProbe::working_set_bytes(ProcessId pid) const {
  const auto it = working_sets_.find(pid);
  if (it == working_sets_.end()) return std::nullopt;
  return it->second;
}

}  // namespace qmk
