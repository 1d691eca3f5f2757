#include "features/rename/reference_rules.h"

#include <algorithm>
#include <array>
#include <optional>

namespace qmk {
namespace {

template <std::size_t N>
bool one_of(std::string_view key, const std::array<std::string_view, N>& keys) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

constexpr std::array<std::string_view, 5> kEventKeys = {"country_event", "state_event", "news_event",
                                                        "unit_leader_event", "operative_leader_event"};
constexpr std::array<std::string_view, 4> kIdeaValueKeys = {"add_ideas", "remove_ideas", "add_timed_idea",
                                                            "swap_ideas"};
constexpr std::array<std::string_view, 2> kIdeaListKeys = {"add_ideas", "remove_ideas"};
constexpr std::array<std::string_view, 2> kSwapIdeaChildren = {"add_idea", "remove_idea"};
constexpr std::array<std::string_view, 3> kAbilityKeys = {"has_ability", "add_ability", "remove_ability"};
constexpr std::array<std::string_view, 5> kCharacterKeys = {"recruit_character", "has_character",
                                                            "promote_character", "retire_character", "character"};
constexpr std::array<std::string_view, 4> kVariableChildren = {"variable", "temp_var", "name", "var"};
constexpr std::array<std::string_view, 21> kVariableKeys = {
    "set_variable",           "has_variable",           "check_variable",
    "clamp_variable",         "round_variable",         "clear_variable",
    "add_to_variable",        "divide_variable",        "modulo_variable",
    "set_temp_variable",      "multiply_variable",      "clamp_temp_variable",
    "round_temp_variable",    "add_to_temp_variable",   "divide_temp_variable",
    "modulo_temp_variable",   "set_variable_to_random", "subtract_from_variable",
    "multiply_temp_variable", "set_temp_variable_to_random", "subtract_from_temp_variable"};

std::string quoted(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  out += '"';
  out += name;
  out += '"';
  return out;
}

bool value_is(const AstValue& value, const ParsedFile& file, std::string_view name) {
  const auto text = value_text(value, file.text_view());
  return text && *text == name;
}

const NodeList* block_of(const AstStatement& s) {
  const auto* block = s.value.block();
  return block ? &block->children : nullptr;
}

void edit_key(const AstStatement& s, std::string text, std::vector<ByteEdit>& edits) {
  edits.push_back(ByteEdit{s.key_range(), std::move(text)});
}

void edit_value(const AstStatement& s, std::string text, std::vector<ByteEdit>& edits) {
  edits.push_back(ByteEdit{s.value_range, std::move(text)});
}

// The key rule: a key spelled like the old name becomes the new name.
void key_rule(const AstStatement& s, std::string_view key, const RenameNames& names, std::vector<ByteEdit>& edits) {
  if (key == names.old_name) edit_key(s, std::string(names.new_name), edits);
}

// Statements directly inside `block` whose key is one of `keys` and whose
// value is the old name get the quoted new name; true when one did.
template <std::size_t N>
bool edit_named_children(const NodeList& block, const ParsedFile& file, const std::array<std::string_view, N>& keys,
                         const RenameNames& names, std::vector<ByteEdit>& edits) {
  bool matched = false;
  for (const AstNode& child : block) {
    const auto* c = child.statement();
    if (!c || !one_of(file.key(*c), keys) || !value_is(c->value, file, names.old_name)) continue;
    edit_value(*c, quoted(names.new_name), edits);
    matched = true;
  }
  return matched;
}

}  // namespace

void visit_key_references(const NodeList& items, const ParsedFile& file, const RenameNames& names,
                          std::vector<ByteEdit>& edits) {
  for (const AstNode& item : items) {
    const auto* s = item.statement();
    if (!s) continue;
    key_rule(*s, file.key(*s), names, edits);
    if (const NodeList* block = block_of(*s)) visit_key_references(*block, file, names, edits);
  }
}

void visit_idea_references(const NodeList& items, const ParsedFile& file, const RenameNames& names,
                           std::vector<ByteEdit>& edits) {
  for (const AstNode& item : items) {
    const auto* s = item.statement();
    if (!s) continue;
    const std::string_view key = file.key(*s);
    key_rule(*s, key, names, edits);
    const NodeList* block = block_of(*s);
    if ((one_of(key, kIdeaValueKeys) || key == "has_idea") && value_is(s->value, file, names.old_name))
      edit_value(*s, quoted(names.new_name), edits);
    if (block) {
      // Lists of idea names, and the idea named inside a timed or swapped idea.
      if (one_of(key, kIdeaListKeys)) {
        for (const AstNode& child : *block) {
          const auto* bare = child.bare_value();
          if (bare && value_is(bare->value, file, names.old_name))
            edits.push_back(ByteEdit{bare->range, quoted(names.new_name)});
        }
      } else if (key == "add_timed_idea") {
        edit_named_children(*block, file, std::array<std::string_view, 1>{"idea"}, names, edits);
      } else if (key == "swap_ideas") {
        edit_named_children(*block, file, kSwapIdeaChildren, names, edits);
      }
      visit_idea_references(*block, file, names, edits);
    }
  }
}

void visit_event_references(const NodeList& items, const ParsedFile& file, const RenameNames& names,
                            std::vector<ByteEdit>& edits) {
  for (const AstNode& item : items) {
    const auto* s = item.statement();
    if (!s) continue;
    const NodeList* block = block_of(*s);
    if (one_of(file.key(*s), kEventKeys)) {
      if (block)
        edit_named_children(*block, file, std::array<std::string_view, 1>{"id"}, names, edits);
      else if (value_is(s->value, file, names.old_name))
        edit_value(*s, quoted(names.new_name), edits);
    }
    if (block) visit_event_references(*block, file, names, edits);
  }
}

void visit_ability_references(const NodeList& items, const ParsedFile& file, const RenameNames& names,
                              std::vector<ByteEdit>& edits) {
  for (const AstNode& item : items) {
    const auto* s = item.statement();
    if (!s) continue;
    const std::string_view key = file.key(*s);
    key_rule(*s, key, names, edits);
    if (const NodeList* block = block_of(*s)) {
      visit_ability_references(*block, file, names, edits);
    } else if (one_of(key, kAbilityKeys) && value_is(s->value, file, names.old_name)) {
      edit_value(*s, std::string(names.new_name), edits);
    }
  }
}

void visit_character_references(const NodeList& items, const ParsedFile& file, const RenameNames& names,
                                std::vector<ByteEdit>& edits) {
  for (const AstNode& item : items) {
    const auto* s = item.statement();
    if (!s) continue;
    const std::string_view key = file.key(*s);
    key_rule(*s, key, names, edits);
    if (one_of(key, kCharacterKeys) && value_is(s->value, file, names.old_name))
      edit_value(*s, std::string(names.new_name), edits);
    if (const NodeList* block = block_of(*s)) visit_character_references(*block, file, names, edits);
  }
}

void visit_variable_references(const NodeList& items, const ParsedFile& file, const RenameNames& names,
                               std::vector<ByteEdit>& edits) {
  for (const AstNode& item : items) {
    const auto* s = item.statement();
    if (!s) continue;
    const NodeList* block = block_of(*s);
    if (one_of(file.key(*s), kVariableKeys)) {
      if (block) {
        // set_variable = { var = X value = 1 }, else the short form set_variable = { X = 1 }.
        if (!edit_named_children(*block, file, kVariableChildren, names, edits) && block->size() == 1) {
          const auto* only = block->front().statement();
          if (only && file.key(*only) == names.old_name) edit_key(*only, quoted(names.new_name), edits);
        }
      } else if (value_is(s->value, file, names.old_name)) {
        edit_value(*s, quoted(names.new_name), edits);
      }
    }
    if (block) visit_variable_references(*block, file, names, edits);
  }
}

ReferenceRules reference_rules_for(RenameCategory category) {
  switch (category) {
    case RenameCategory::Events: return &visit_event_references;
    case RenameCategory::ScriptedTriggers:
    case RenameCategory::ScriptedEffects: return &visit_key_references;
    case RenameCategory::Ideas: return &visit_idea_references;
    case RenameCategory::Characters: return &visit_character_references;
    case RenameCategory::Variables: return &visit_variable_references;
    case RenameCategory::LeaderAbilities: return &visit_ability_references;
    case RenameCategory::TextColors: return nullptr;
  }
  return nullptr;
}

}  // namespace qmk
