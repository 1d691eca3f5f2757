#pragma once

#include <span>
#include <string>
#include <string_view>

namespace qmk {

// Whether the document at `uri` lies in `folder` ("events",
// "common/country_tags"): its path relative to its scan root starts with the
// folder's components, whole components only. A document under no scan root
// counts when the folder's components appear anywhere in its path. A URI that
// is not a file URI is tested on its own path the same way.
bool document_in_folder(std::string_view uri, std::span<const std::string> roots, std::string_view folder,
                        bool ignore_case);

}  // namespace qmk
