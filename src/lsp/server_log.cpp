/*
 * Hands each message to the installed sink, or writes it to standard error when there is none. One
 * mutex guards both replacing the sink and calling it.
 */
#include "lsp/server_log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace qmk {

namespace {

std::mutex& sink_mutex() {
  static std::mutex m;
  return m;
}

ServerLogSink& sink() {
  static ServerLogSink s;
  return s;
}

const char* level_name(ServerLogLevel level) {
  switch (level) {
    case ServerLogLevel::Error: return "ERROR";
    case ServerLogLevel::Warn: return "WARN";
    case ServerLogLevel::Info: return "INFO";
    case ServerLogLevel::Debug: return "DEBUG";
  }
  return "INFO";
}

}  // namespace

void set_server_log_sink(ServerLogSink s) {
  std::lock_guard lock(sink_mutex());
  sink() = std::move(s);
}

void server_log(ServerLogLevel level, std::string_view message) {
  // Held while the sink runs, so lines never interleave, and a sink must not log or replace itself
  // from inside the call.
  std::lock_guard lock(sink_mutex());
  if (sink()) {
    sink()(level, message);
    return;
  }
  // Relies on the enum going from most to least severe: Info and Debug reach only a sink.
  if (level > ServerLogLevel::Warn) return;
  std::string line = "[qmk-lsp] ";
  line += level_name(level);
  line += ' ';
  line += message;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace qmk
