#include "lsp/workspace_scan_runs.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "lsp/backend.h"
#include "lsp/workspace_diagnostic_scan.h"

namespace qmk {

namespace {

constexpr std::string_view kNoWorkspace =
    "Workspace diagnostic scan skipped: the client named no workspace folder";

// The stop source of a new scan, cancelling the one before it.
std::shared_ptr<std::stop_source> take_turn(WorkspaceScanState& state) {
  auto source = std::make_shared<std::stop_source>();
  std::lock_guard lock(state.control);
  ++state.generation;
  if (state.current) state.current->request_stop();
  state.current = source;
  return source;
}

void run_turn(Backend& backend, const std::shared_ptr<std::stop_source>& source, std::stop_token stop) {
  const std::stop_callback relay(stop, [&source] { source->request_stop(); });
  // The start-up runs it once its scan is stored.
  if (source->stop_requested() || backend.index_pending.load()) return;
  const auto root = backend.config->workspace_root();
  if (!root) {
    backend.client.log_message(MessageType::Info, kNoWorkspace);
    return;
  }
  run_workspace_diagnostic_scan(backend, *root, source->get_token());
}

// A detached job must not throw.
template <class F>
void guarded(const char* what, F&& f) {
  try {
    f();
  } catch (...) {
    std::fprintf(stderr, "[hoi4] %s failed: %s\n", what, panic_message(std::current_exception()).c_str());
  }
}

}  // namespace

void run_latest_workspace_scan(Backend& backend, std::stop_token stop) {
  run_turn(backend, take_turn(backend.workspace_scan), std::move(stop));
}

void start_workspace_scan(Backend& backend) {
  backend.run_time->blocking.detach(
      [&backend, source = take_turn(backend.workspace_scan), hold = backend.deferred.hold()] {
        guarded("workspace scan", [&] { run_turn(backend, source, backend.lifetime.get_token()); });
      });
}

void stop_workspace_scan(Backend& backend) {
  WorkspaceScanState& state = backend.workspace_scan;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(state.control);
    generation = ++state.generation;
    if (state.current) state.current->request_stop();
    state.current.reset();
  }
  // The generation is checked once the running scan has ended: a scan
  // started meanwhile may have run first and keeps its lists.
  backend.run_time->blocking.detach([&backend, generation, hold = backend.deferred.hold()] {
    guarded("clearing the workspace scan's lists", [&] { clear_workspace_scan_lists(backend, generation); });
  });
}

}  // namespace qmk
