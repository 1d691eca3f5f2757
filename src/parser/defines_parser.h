#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <absl/container/flat_hash_map.h>

namespace qmk {

// Numeric defines keyed "Category.NAME" (for example "NGame.MAX_LEVEL"): the
// game's nested tables and a mod's NDefines.Category.NAME overrides give the
// same key, so a later file's value replaces the earlier one.
using DefinesTable = absl::flat_hash_map<std::string, double>;

// The table key of a define: "Category.NAME", or "NAME" without a category.
std::string define_key(std::string_view category, std::string_view name);

// The value of one define, if any file set it.
std::optional<double> find_define(const DefinesTable& table, std::string_view category, std::string_view name);

// Adds every numeric assignment of a .lua defines text to the table, replacing
// earlier values of the same key. Strings, tables, identifiers and
// expressions are skipped. Never fails.
void parse_defines(std::string_view text, DefinesTable& table);

}  // namespace qmk
