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

// The edits of one file, under the URI the editor knows it by.
struct FileRenameEdits {
  std::string uri;
  std::vector<RenameEdit> edits;
};

}  // namespace qmk
