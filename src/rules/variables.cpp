#include "rules/variables.h"

#include <array>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "utils/lower_key.h"
#include "utils/ascii_case.h"
#include "utils/line_index.h"
#include "validation/diagnostics.h"

namespace qmk {
namespace {

using Op = VariableOperation;

struct KeyOperation {
  std::string_view key;
  Op op;
};

constexpr KeyOperation kOperations[] = {
    {"set_variable", Op::Definition},
    {"change_variable", Op::Definition},
    {"has_variable", Op::Read},
    {"check_variable", Op::Read},
    {"add_to_variable", Op::Mutation},
    {"subtract_from_variable", Op::Mutation},
    {"multiply_variable", Op::Mutation},
    {"divide_variable", Op::Mutation},
    {"modulo_variable", Op::Mutation},
    {"clamp_variable", Op::Mutation},
    {"round_variable", Op::Mutation},
    {"clear_variable", Op::Mutation},
    {"randomize_variable", Op::Mutation},
    {"set_variable_to_random", Op::Mutation},
    {"clear_array", Op::Array},
    {"is_in_array", Op::Array},
    {"add_to_array", Op::Array},
    {"resize_array", Op::Array},
    {"remove_from_array", Op::Array},
    {"for_each_loop", Op::Array},
    {"for_each_scope_loop", Op::Array},
    {"find_lowest_in_array", Op::Array},
    {"find_highest_in_array", Op::Array},
    {"random_scope_in_array", Op::Array},
    {"clear_temp_array", Op::Array},
    {"add_to_temp_array", Op::Array},
    {"resize_temp_array", Op::Array},
    {"remove_from_temp_array", Op::Array},
    {"set_temp_variable", Op::Temporary},
    {"set_local_variable", Op::Temporary},
    {"add_to_temp_variable", Op::Temporary},
    {"subtract_from_temp_variable", Op::Temporary},
    {"multiply_temp_variable", Op::Temporary},
    {"divide_temp_variable", Op::Temporary},
    {"modulo_temp_variable", Op::Temporary},
    {"clamp_temp_variable", Op::Temporary},
    {"round_temp_variable", Op::Temporary},
    {"clear_temp_variable", Op::Temporary},
    {"randomize_temp_variable", Op::Temporary},
    {"set_temp_variable_to_random", Op::Temporary},
};

constexpr auto kVariableKeys = [] {
  std::array<std::string_view, std::size(kOperations)> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = kOperations[i].key;
  return keys;
}();

const absl::flat_hash_map<std::string_view, Op>& operation_table() {
  static const auto* table = [] {
    auto* out = new absl::flat_hash_map<std::string_view, Op>();
    for (const KeyOperation& row : kOperations) out->emplace(row.key, row.op);
    return out;
  }();
  return *table;
}

std::string_view label_of(Op op) {
  switch (op) {
    case Op::Read: return "read";
    case Op::Mutation: return "mutation";
    default: return "array";
  }
}

bool is_name_key(std::string_view lower) {
  return lower == "var" || lower == "name" || lower == "array" || lower == "variable" || lower == "temp_var";
}

// The variable a node names: its scalar value, or the name item of its block.
std::optional<std::string_view> variable_name(const AstStatement& node, const RuleContext& context) {
  const AstValue& value = node.value;
  if (value.scalar()) return value_text(value, context.text);
  const AstBlock* block = value.block();
  if (!block) return std::nullopt;
  for (const AstNode& item : block->children) {
    const AstStatement* s = item.statement();
    if (!s || !is_name_key(ascii_lower(rule_key(context, *s)))) continue;
    if (s->value.scalar() || s->value.quoted()) return value_text(s->value, context.text);
  }
  if (block->children.size() == 1) {
    if (const AstStatement* only = block->children.front().statement()) return rule_key(context, *only);
  }
  return std::nullopt;
}

}  // namespace

std::optional<VariableOperation> classify_variable_key(std::string_view key) {
  if (key.size() > 32) return std::nullopt;
  const auto& table = operation_table();
  auto it = table.find(LowerKey(key).view());
  if (it == table.end()) return std::nullopt;
  return it->second;
}

bool variable_scope_reachable(Scope defined, Scope current) {
  if (defined == current || defined == Scope::Global) return true;
  if (defined == Scope::State) return current == Scope::Character;
  if (defined == Scope::Country)
    return current == Scope::State || current == Scope::Unit || current == Scope::Character;
  return false;
}

bool VariableRule::indexed(std::string_view name) const { return variables_.has_occurrences(name); }

RuleInterest VariableRule::interest(const RuleContext&) const { return RuleInterest::on_keys(kVariableKeys); }

void VariableRule::check_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
                              bool pushed_frame, std::vector<Diagnostic>& diagnostics) {
  if (busy_) throw std::logic_error("VariableRule entered twice");
  busy_ = true;
  struct Release {
    bool& flag;
    ~Release() { flag = false; }
  } release{busy_};
  check(node, context, written_scope(stack, pushed_frame), diagnostics);
}

void VariableRule::check(const AstStatement& node, const RuleContext& context, Scope current,
                         std::vector<Diagnostic>& diagnostics) {
  const auto op = classify_variable_key(rule_key(context, node));
  if (!op) return;
  auto found = variable_name(node, context);
  if (!found) return;
  std::string_view name = *found;
  bool global = false;
  if (name.size() >= 7 && name.starts_with("global.")) {
    name.remove_prefix(7);
    global = true;
  }
  if (*op == Op::Definition || *op == Op::Temporary) {
    if (*op == Op::Temporary && !global) return;
    definitions_.insert_or_assign(std::string(name), VariableDefinition{*op == Op::Temporary, current});
    return;
  }
  if (global) return;
  bool report = false;
  auto it = definitions_.find(absl::string_view(name.data(), name.size()));
  if (it != definitions_.end() && it->second.temp) {
    report = true;
  } else if (it != definitions_.end() && variable_scope_reachable(it->second.scope, current)) {
    return;
  } else {
    report = !indexed(name);
  }
  if (!report) return;
  std::string message = std::string(label_of(*op)) + " '" + std::string(name) +
                        "' not defined in accessible scope (current: " + std::string(scope_display_name(current)) +
                        ") \u2014 unset variables read as 0; possible typo.";
  push_diagnostic(diagnostics, make_diagnostic(context.line_index.to_lsp_range(node.value_range),
                                               DiagnosticCode::QMK9001, std::move(message)));
}

std::unique_ptr<StatelessRule> make_variable_rule(const RuleSetup& setup) {
  return std::make_unique<VariableRule>(setup.variables);
}

}  // namespace qmk
