#pragma once

#include <string>
#include <string_view>

namespace qmk {

// Aligns the columns of a separated table: every field trimmed and padded on
// the right to the widest field of its column (in characters); comment lines
// trimmed, blank lines emptied. "\r\n" becomes "\n"; a final line feed is kept
// unless the lines join to nothing.
std::string format_csv(std::string_view text, char separator);

}  // namespace qmk
