#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qmk {

// Appends `text` as a JSON string literal: quotes, the escapes of the JSON
// grammar for '"', '\' and control characters, and every invalid UTF-8 part
// replaced by U+FFFD, as dump_json writes strings.
void append_json_string(std::string& out, std::string_view text);

// Appends the decimal form of a number.
void append_json_number(std::string& out, std::int64_t value);

}  // namespace qmk
