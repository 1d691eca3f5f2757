#pragma once

#include <string>
#include <string_view>

namespace qmk {

// "file://target": the target is the canonical path when there is one (else
// the path as given), with "/" separators.
std::string file_link_url(std::string_view path);

// "[path](file://target)", the target as file_link_url makes it.
std::string markdown_file_link(std::string_view path);

}  // namespace qmk
