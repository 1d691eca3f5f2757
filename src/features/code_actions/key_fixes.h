#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "features/code_actions/formatting_edit.h"
#include "parser/ast.h"

namespace qmk {

// Keys with one conventional spelling, in table order.
std::span<const std::string_view> conventional_key_spellings();

// Rewrites keys that equal a conventional spelling in other ASCII letter case.
void fix_casing_conventions(const NodeList& items, FormattingEdits& edits, std::string_view text);

// The spelling the index gives a unit type written `name`; none when the
// index holds `name` exactly or knows no such unit type.
using UnitTypeSpelling = std::function<std::optional<std::string>(std::string_view name)>;

// Rewrites unit-type entries of "support" and "regiments" blocks to the
// index's spelling; with a filter, only those whose spelling is the filter.
void fix_unit_type_casing(const UnitTypeSpelling& spelling, const NodeList& items, FormattingEdits& edits,
                          std::string_view text, std::optional<std::string_view> filter);

// Rewrites texture paths holding "//" or a backslash with single forward
// slashes, always quoted.
void fix_path_separators(const NodeList& items, FormattingEdits& edits, std::string_view text);

}  // namespace qmk
