#pragma once

#include <string_view>

#include "lsp/config.h"

namespace qmk {

class Backend;

// Sends "[LEVEL] message" as window/logMessage (type Info) when `level` is
// at or below the configured log level.
void log_at_level(const Backend& backend, LogLevel level, std::string_view message);

}  // namespace qmk
