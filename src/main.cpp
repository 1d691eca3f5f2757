#include <csignal>
#include <string>
#include <vector>

#include "lsp/process_entry.h"

int main(int argc, char** argv) {
  // A closed output must not kill the process in the middle of a write.
  std::signal(SIGPIPE, SIG_IGN);
  return qmk::run_async_main(std::vector<std::string>(argv, argv + argc));
}
