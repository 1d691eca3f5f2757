#pragma once

#include <string>
#include <string_view>

namespace qmk {

// Case rules of script names: only A-Z and a-z fold into each other; every
// other byte stays as it is.

constexpr char ascii_lower_char(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ascii_upper_char(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Copy of `text` with A-Z replaced by a-z.
std::string ascii_lower(std::string_view text);
// Copy of `text` with a-z replaced by A-Z.
std::string ascii_upper(std::string_view text);

// True when `text` holds a byte A-Z.
bool has_ascii_upper(std::string_view text);

// Same length and the same bytes once A-Z are folded to a-z.
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);

}  // namespace qmk
