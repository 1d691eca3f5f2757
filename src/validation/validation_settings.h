#pragma once

#include <optional>
#include <string>

#include "scanner/ignore_patterns.h"

namespace qmk {

// The settings a validation reads, copied from the server's settings when
// the validation is scheduled.
struct ValidationSettings {
  bool styling_enabled = false;
  bool scope_validation_enabled = false;
  std::optional<std::string> game_path;
  IgnorePatterns ignore_localization;  // may be null: no patterns
};

}  // namespace qmk
