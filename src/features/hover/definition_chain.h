#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "features/hover/hover_context.h"
#include "index/script_context.h"
#include "parser/ast.h"

namespace qmk {

// What every block of the definition chain reads: the item under the cursor,
// its enclosing key lower-cased once, and the text its spans point into.
struct ChainInputs {
  const ScriptContext& node;
  std::optional<std::string> enclosing_lower;
  std::string_view text;
};

// Appends a section for every kind of definition the hovered word names, in
// the chain's order.
void append_definition_sections(std::string& hover, const HoverContext& ctx, const ChainInputs& in);

// The three parts of the chain, in order.
void append_first_definition_group(std::string& hover, const HoverContext& ctx, const ChainInputs& in);
void append_second_definition_group(std::string& hover, const HoverContext& ctx, const ChainInputs& in);
void append_third_definition_group(std::string& hover, const HoverContext& ctx, const ChainInputs& in);

// The variable section of `word`: the files that name it; nothing when the
// index has no such variable.
void variable_section(std::string& hover, const HoverContext& ctx, std::string_view word);

// The id of a numeric block: a number value truncated and saturated, else
// the word read as an unsigned 32-bit decimal with an optional "+".
std::optional<std::uint32_t> hover_numeric_id(const std::optional<AstValue>& value, std::string_view word);

// Present and holding "province", or exactly "victory_points".
bool is_province_key(const std::optional<std::string>& key);

}  // namespace qmk
