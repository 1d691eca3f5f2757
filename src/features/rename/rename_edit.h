#pragma once

#include <string>
#include <vector>

#include "utils/text_position.h"

namespace qmk {

// One replacement sent to the editor: a protocol range (UTF-16 columns) and its new text.
struct RenameEdit {
  Range range;
  std::string new_text;
  friend bool operator==(const RenameEdit&, const RenameEdit&) = default;
};

// The edits of one file, under the URI the editor knows it by; `unwritable`
// when the new name cannot be written at one of the file's sites.
struct FileRenameEdits {
  std::string uri;
  std::vector<RenameEdit> edits;
  bool unwritable = false;
};

}  // namespace qmk
