#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/rename/rename_category.h"
#include "index/symbol_index.h"
#include "parser/ast.h"
#include "utils/line_col_range.h"

namespace qmk {

// The name a rename starts from.
struct RenameTarget {
  RenameCategory category = RenameCategory::Events;
  std::string name;
  LineColRange range;  // the name under the cursor, quotes left out; byte columns of the parse's text
  friend bool operator==(const RenameTarget&, const RenameTarget&) = default;
};

// The name under (line, col) (byte columns of the parse's text; both ends
// of a name count) of the file at `path` (below its root, as the rule sets
// take it) when the index defines it in a family whose rule set takes that
// very key or value as a site: a definition's name or a reference to it.
// Families are tried in a fixed order, scripted triggers and effects last; a
// key or value that no family takes gives none. Any spelling of an event id
// names the event (`same_event_id`); the target takes the id the index
// defines it under. A variable is the one of
// `script_variable_named_at`: its name is the index name ("global.x"), its
// range the site's part ("x").
std::optional<RenameTarget> rename_target_at(const SymbolIndex& index, const ParsedFile& parse,
                                             std::string_view path, std::uint32_t line, std::uint32_t col);

// The file keys of every definition of `name` in the family, in the index's
// order, repeats included. Of an event, of every spelling of its id, its
// own first; of an idea, its definitions, then the characters whose advisor
// takes it as its `idea_token`. Of a known variable, every file that names
// it (its operations' items, "var:x"), then every file that reads it; none
// of a name that is only read.
std::vector<std::string> defining_files(const SymbolIndex& index, RenameCategory category, std::string_view name);

}  // namespace qmk
