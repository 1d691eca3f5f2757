#pragma once

#include <optional>
#include <string_view>

#include "protocol/json.h"

namespace qmk {

// Reads one JSON text (strict grammar: no comments, no trailing commas,
// nothing but white space after the value; one leading UTF-8 byte-order mark
// is skipped; a NUL byte after the value ends the text). Strings must be valid UTF-8 without raw control characters;
// a "\u" escape of a surrogate that is not part of a pair reads as U+FFFD. Integers without a sign are
// unsigned, with one signed; integers out of 64-bit range and numbers with a
// fraction or exponent are doubles, and a double that overflows is an error.
// A repeated object key keeps its first place and takes the last value.
// Nesting has no limit (no recursion). None for any fault.
std::optional<Json> read_json(std::string_view text);

}  // namespace qmk
