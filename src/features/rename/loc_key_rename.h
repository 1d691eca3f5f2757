#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "features/rename/rename_edit.h"
#include "parser/ast.h"
#include "rules/text_key_values.h"
#include "utils/line_col_range.h"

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

// A use of a renamed text key in a script: the key's own bytes (no quote),
// in byte columns of the parse's text, and the key that replaces it.
struct TextKeySite {
  LineColRange range;
  std::string new_text;
};

// The uses in a parsed script (`file` its place) of the keys that are
// `renames`' first names: each value the game reads as a text key
// (text_key_value), quoted or not, or the key after the last "|" of such a
// value ("idea_desc|key"), and each "$key$" or "$key|format$" in a quoted
// value. In position order.
std::vector<TextKeySite> script_text_key_sites(const ParsedFile& parse, TextKeyFile file,
                                               const std::vector<std::pair<std::string, std::string>>& renames);

}  // namespace qmk
