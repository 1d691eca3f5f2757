#include "lsp/process_entry.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "lsp/backend.h"
#include "lsp/check_mode.h"
#include "lsp/handler.h"
#include "lsp/run_time.h"
#include "lsp/scan_pool.h"
#include "lsp/server.h"
#include "lsp/transport.h"

namespace qmk {

namespace {

int run_server(const std::shared_ptr<RunTime>& run_time) {
  FdSource input(0);
  FdSink output(1);
  LanguageServer server(input, output);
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
