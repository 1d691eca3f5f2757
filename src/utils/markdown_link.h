#pragma once

#include <string>
#include <string_view>

namespace qmk {

// "[path](file://target)": the target is the canonical path when there is
// one (else the path as given), with "/" separators.
std::string markdown_file_link(std::string_view path);

}  // namespace qmk
