#include "extract/variables.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "data/variable_reference.h"
#include "extract/lookup_key.h"

namespace qmk {
namespace {

template <std::size_t N>
bool is_one_of(std::string_view key, const std::array<std::string_view, N>& keys) {
  return std::any_of(keys.begin(), keys.end(), [&](std::string_view k) { return key_is(key, k); });
}

// Listed under the variable's index name; the record keeps the spelling.
void push(VariableOutput& variables, std::string_view written, const SharedStr& file, LineColRange range) {
  const std::string name = variable_index_name(written);
  if (name.empty()) return;
  auto it = variables.find(lookup_key(name));
  if (it == variables.end()) it = variables.try_emplace(std::string(name)).first;
  it->second.push_back(DefinitionRecord{std::string(written), file, range});
}

// The names a variable key's value gives: a scalar value; in a block, its name
// keys, or else the key of its one statement (`set_variable = { x = 1 }`).
void read_variable_value(const AstNode::Statement& s, std::string_view text, FileRef& file,
                         VariableOutput& variables) {
  if (s.value.scalar()) {
    push(variables, *text_value(s.value, text), file.get(), s.value_range);
    return;
  }
  const NodeList* block = block_items(s.value);
  if (!block) return;
  bool named = false;
  for_each_statement(items_of(*block), text, [&](const AstNode::Statement& inner, std::string_view key) {
    if (!is_one_of(key, VARIABLE_NAME_KEYS)) return;
    if (const std::optional<std::string_view> name = text_value(inner.value, text)) {
      push(variables, *name, file.get(), inner.value_range);
      named = true;
    }
  });
  if (named || block->size() != 1) return;
  if (const auto* only = block->front().statement()) push(variables, key_text(*only, text), file.get(), only->key_range());
}

void push_event_target(const AstNode::Statement& s, bool is_global, std::string_view text, FileRef& file,
                       EventTargetOutput& targets) {
  const std::optional<std::string_view> name = text_value(s.value, text);
  if (!name) return;
  auto it = targets.find(lookup_key(*name));
  if (it == targets.end()) it = targets.try_emplace(std::string(*name)).first;
  it->second.push_back(EventTargetRecord{std::string(*name), file.get(), s.value_range, is_global, Scope::Unknown});
}

void walk(Items items, std::string_view text, FileRef& file, VariableOutput& variables, EventTargetOutput& targets) {
  for (const AstNode& node : items) {
    if (const auto* bare = node.bare_value()) {
      if (const NodeList* children = any_block_items(bare->value))
        walk(items_of(*children), text, file, variables, targets);
      continue;
    }
    const auto* s = node.statement();
    if (!s) continue;
    const std::string_view key = key_text(*s, text);
    if (is_one_of(key, VARIABLE_KEYS)) {
      read_variable_value(*s, text, file, variables);
    } else if (const bool global = key_is(key, "save_global_event_target_as");
               global || key_is(key, "save_event_target_as")) {
      push_event_target(*s, global, text, file, targets);
    } else if (const NodeList* children = any_block_items(s->value)) {
      walk(items_of(*children), text, file, variables, targets);
    }
  }
}

}  // namespace

void extract_variables_and_event_targets(Items items, std::string_view text, std::string_view path,
                                         VariableOutput& variables, EventTargetOutput& event_targets) {
  FileRef file(path);
  walk(items, text, file, variables, event_targets);
}

void push_variable_reference(VariableOutput& variables, std::string name, std::string_view path, LineColRange range) {
  push(variables, name, SharedStr(path), range);
}

}  // namespace qmk
