#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "features/rename/rename_edit.h"

namespace qmk {

// The localisation keys that carry an idea's texts: its name and its
// description ("<idea>", "<idea>_desc").
std::vector<std::string> idea_localisation_keys(std::string_view idea);

// The key of every localisation entry of `text` ("key:0 \"...\"", the
// version optional) whose key is one of `renames`' first names, and every
// "$key$" of such a key in an entry's text (the key of "$key|format$"),
// replaced by the second name: line by line as the protocol counts lines,
// in position order.
std::vector<RenameEdit> collect_loc_key_edits(std::string_view text,
                                              const std::vector<std::pair<std::string, std::string>>& renames);

}  // namespace qmk
