#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "index/kind_map.h"
#include "index/sharded_map.h"
#include "parser/ast.h"
#include "parser/loc_parser.h"
#include "utils/shared_str.h"

namespace qmk {

// Where modifier names and values are looked up. Read in place: nothing is
// copied per hover.
struct ModifierTables {
  const ShardedMap<SharedStr, std::string>& mappings;  // modifier name -> localisation key
  const ShardedMap<SharedStr, std::string>& formats;   // modifier name -> format text
  const KindMap<LocEntry>& localisation;
};

// One numeric entry of a modifier block.
struct ModifierEntry {
  std::string name;  // the key as written
  double value = 0;
  bool good = false;
};

struct ModifierEffects {
  std::vector<ModifierEntry> entries;
};
struct ModifierAgainst {
  std::string target;
  std::vector<ModifierEntry> entries;
};
struct ModifierBonus {
  std::string equipment;
  std::vector<ModifierEntry> entries;
};
struct ModifierHidden {
  std::vector<ModifierEntry> entries;
};
struct ModifierCustomTooltip {
  std::string text;
};

using ModifierSection =
    std::variant<ModifierEffects, ModifierAgainst, ModifierBonus, ModifierHidden, ModifierCustomTooltip>;

// Whether `value` helps for a modifier called `name`: below zero for costs,
// penalties and the like, above zero otherwise.
bool is_good_modifier_value(std::string_view name, double value);

// The sections of a modifier block, in the order of its keys. `text` is the
// text the block's spans point into. Not a block: nothing.
std::vector<ModifierSection> collect_block_modifiers(const AstValue& value, std::string_view text);

// The sections as Markdown, a blank line between two.
std::string render_modifier_sections(const ModifierTables& tables, const std::vector<ModifierSection>& sections);
std::string render_modifier_block(const ModifierTables& tables, const ModifierSection& section);
std::string format_modifier_line(const ModifierTables& tables, const ModifierEntry& entry);

// A signed value as the game shows it; a format text decides the percentage
// and the decimals, else a name ending in "factor" is a percentage.
std::string format_modifier_value(std::string_view name, double value, std::optional<std::string_view> format);

// "max_planning" as "Max Planning": split at "_", each piece's first character upper-cased.
std::string humanize_modifier_key(std::string_view key);

}  // namespace qmk
