#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/json.h"
#include "scanner/ignore_patterns.h"

namespace qmk {

// A backslash before every "[", "]", "{", "}", "(" and ")".
std::string escape_pattern_brackets(std::string_view text);

// Compiles the string elements of a JSON array, in order, escaping each first
// when asked; elements that are not strings or do not compile are dropped.
// Nothing when the value is not an array (the setting keeps its value).
// Matching is linear in the path length whatever the pattern.
std::optional<IgnorePatterns> compile_ignore_patterns(const Json& value, bool escape);

}  // namespace qmk
