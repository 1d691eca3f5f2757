#include "lsp/process_entry.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <thread>

#include "lsp/backend.h"
#include "lsp/check_mode.h"
#include "lsp/handler.h"
#include "lsp/run_time.h"
#include "lsp/scan_pool.h"
#include "lsp/server.h"
#include "lsp/transport.h"

namespace qmk {

namespace {

// How long the handlers still running at the end of input may take before
// the process ends without them.
constexpr std::chrono::seconds kEndOfInputGrace{2};

// The process never waits for a handler that may be stuck (say, in a read
// that does not return): after `exit` it ends at once; at the end of input
// the orderly teardown gets a short while first. Standard error is
// unbuffered and answers go out through the descriptor, so nothing is lost;
// stdio is not flushed, as a stuck writer may hold its lock.
void end_process(int status, ServingEnd why) {
  if (why == ServingEnd::ExitNotification) {
    std::_Exit(status);
  }
  std::thread([status] {
    std::this_thread::sleep_for(kEndOfInputGrace);
    std::_Exit(status);
  }).detach();
}

int run_server(const std::shared_ptr<RunTime>& run_time) {
  FdSource input(0);
  FdSink output(1);
  widen_pipe(1);
  LanguageServer server(input, output);
  server.set_end_hook(end_process);
  Backend backend(server.client(), run_time, scan_pool_threads(logical_processor_count()));
  register_handlers(server.router(), backend);
  return server.serve();
}

int async_main(const std::vector<std::string>& args, const std::shared_ptr<RunTime>& run_time) {
  if (is_server_mode(args)) return run_server(run_time);
  return run_cli_check(args[1]);
}

}  // namespace

bool is_server_mode(const std::vector<std::string>& args) {
  if (args.size() <= 1) return true;
  return args[1].starts_with("--");
}

int run_async_main(const std::vector<std::string>& args) {
  std::shared_ptr<RunTime> run_time;
  try {
    run_time = std::make_shared<RunTime>();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Failed building the Runtime: %s\n", e.what());
    std::abort();
  }
  const int status = async_main(args, run_time);
  run_time.reset();
  return status;
}

}  // namespace qmk
