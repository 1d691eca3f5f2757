#pragma once

#include <optional>
#include <string>
#include <vector>

#include "utils/text_position.h"

namespace qmk {

// One entry of a change notification: the new text of a range (protocol
// lines, UTF-16 columns), or of the whole document when there is no range.
struct ContentChange {
  std::optional<Range> range;
  std::string text;
};

// Applies the changes to `text` in order, each to the text the ones before it
// left. A position past a line's end means that line's end, a line past the
// last one the end of the text, a position inside a surrogate pair the start of
// its character; a range whose end comes before its start replaces nothing
// and inserts at its start. The texts are moved out of `changes`.
void apply_content_changes(std::string& text, std::vector<ContentChange>& changes);

}  // namespace qmk
