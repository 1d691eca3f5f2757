/*
 * Maps log levels between setting text, stored byte and printed name, and swaps in new values for
 * the settings kept as snapshots. Each setter wraps its argument in a fresh immutable object and
 * stores that, so a setting is replaced and not edited in place.
 */
#include "lsp/config.h"

namespace qmk {

LogLevel parse_log_level(std::string_view text) {
  if (text == "error") return LogLevel::Error;
  if (text == "warn") return LogLevel::Warn;
  if (text == "debug") return LogLevel::Debug;
  if (text == "trace") return LogLevel::Trace;
  return LogLevel::Info;
}

LogLevel effective_log_level(std::uint8_t stored) {
  // The range is checked on the raw byte before the cast: 4 gives Trace, 5 gives Info.
  return stored <= static_cast<std::uint8_t>(LogLevel::Trace) ? static_cast<LogLevel>(stored) : LogLevel::Info;
}

std::string_view log_level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Error: return "ERROR";
    case LogLevel::Warn: return "WARN";
    case LogLevel::Info: return "INFO";
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Trace: return "TRACE";
  }
  // Reached only by a value cast from outside the enumerators.
  return "INFO";
}

void Config::set_ignore_localization(IgnorePatterns patterns) {
  // A null pointer is stored as an empty list, so clearing the patterns leaves readers a list they
  // can dereference.
  ignore_localization_.store(patterns ? std::move(patterns) : std::make_shared<const IgnorePatternList>());
}

void Config::set_ignore_files(IgnorePatterns patterns) {
  ignore_files_.store(patterns ? std::move(patterns) : std::make_shared<const IgnorePatternList>());
}

void Config::set_game_path(std::optional<std::string> path) {
  game_path_.store(std::make_shared<const std::optional<std::string>>(std::move(path)));
}

void Config::set_workspace_root(std::optional<std::string> path) {
  workspace_root_.store(std::make_shared<const std::optional<std::string>>(std::move(path)));
}

void Config::set_mod_registry_path(std::optional<std::string> path) {
  mod_registry_path_.store(std::make_shared<const std::optional<std::string>>(std::move(path)));
}

void Config::set_dependency_mod_paths(std::vector<std::string> paths) {
  dependency_mod_paths_.store(std::make_shared<const std::vector<std::string>>(std::move(paths)));
}

}  // namespace qmk
