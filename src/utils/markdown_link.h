#pragma once

#include <string>
#include <string_view>

namespace qmk {

// The file URI of the canonical path when there is one (else of the path as
// given; a path that is a link keeps its own name), percent-encoded as path_to_uri makes it, so blanks and other
// characters never cut a Markdown link short.
std::string file_link_url(std::string_view path);

// "[path](url)": the path as given, its "\", "[" and "]" escaped, shown as the
// link text; the URL as file_link_url makes it.
std::string markdown_file_link(std::string_view path);

}  // namespace qmk
