#pragma once

#include <string_view>
#include <vector>

namespace qmk {

// Folder markers ("/events/", ...) of the open documents that a change of a
// file may affect, in a fixed order, duplicates kept. "/" means every open
// document (defines and localisation files).
using AffectedFolders = std::vector<std::string_view>;

AffectedFolders affected_folders_for_path(std::string_view path);

}  // namespace qmk
