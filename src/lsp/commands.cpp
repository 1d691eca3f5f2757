/*
 * Runs the commands the editor calls by name, matching the name exactly and handing the work to
 * the function that builds the answer.
 */
#include "lsp/commands.h"

#include <mutex>
#include <string>

#include "lsp/backend.h"
#include "lsp/color_codes_handler.h"
#include "lsp/event_graph_command.h"

namespace qmk {

Json memory_usage(Backend& backend) {
  // The probe is shared and its refresh and read belong together, so the lock covers both; without
  // it another call could refresh in between.
  std::lock_guard lock(backend.system_probe_mutex);
  const ProcessId pid = current_process_id();
  backend.system_probe.refresh_process(pid);
  const auto bytes = backend.system_probe.working_set_bytes(pid);
  if (!bytes) return Json(nullptr);
  Json answer = Json::object();
  answer["memoryUsedBytes"] = *bytes;
  answer["pendingTasks"] = backend.pending_tasks.load(std::memory_order_relaxed);
  return answer;
}

Json execute_command(Backend& backend, const Json& params) {
  // Throws when "command" is missing or not a string; only an unknown name gets the null answer.
  const std::string command = params.at("command").get<std::string>();
  if (command == "hoi4/getMemoryUsage") return memory_usage(backend);
  if (command == "hoi4/getEventGraph") return get_event_graph(backend);
  if (command == "hoi4/getColorCodes") return color_codes_json(backend);
  return Json(nullptr);
}

}  // namespace qmk
