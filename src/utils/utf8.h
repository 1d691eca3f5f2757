#pragma once

#include <string>
#include <string_view>

namespace qmk {

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8, each maximal invalid part replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Makes `text` valid UTF-8 in place (as utf8_lossy); returns whether it changed.
bool make_valid_utf8(std::string& text);

}  // namespace qmk
