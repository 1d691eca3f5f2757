#pragma once

#include <string>
#include <string_view>

namespace qmk {

// Appends one section to a hover text, with a "---" rule before it unless the
// text is empty or already ends with one.
void append_hover_section(std::string& text, std::string_view section);

}  // namespace qmk
