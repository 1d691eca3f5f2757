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

// True when `name`, as written, is a name that a file defines (a scripted
// trigger or effect, a variable, an event target, an idea, a character...).
using DefinedName = std::function<bool(std::string_view name)>;

// Rewrites keys that equal a conventional spelling in other ASCII letter case,
// except where a key names something of the mod's own: inside the block of a
// variable effect or trigger (its keys are variable names), and a key that
// `defined` (when given) knows as a defined name, with everything inside it
// (the parameters of a scripted call, the fields of a definition).
void fix_casing_conventions(const NodeList& items, FormattingEdits& edits, std::string_view text,
                            const DefinedName& defined = {});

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
