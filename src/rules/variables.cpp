#include "rules/variables.h"

#include <array>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "data/builtin_variables.h"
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
    {"clear_variable", Op::Clear},
    {"randomize_variable", Op::Definition},
    {"set_variable_to_random", Op::Definition},
    {"clear_array", Op::Clear},
    {"is_in_array", Op::Array},
    {"add_to_array", Op::Definition},
    {"resize_array", Op::Definition},
    {"remove_from_array", Op::Array},
    {"for_each_loop", Op::Array},
    {"for_each_scope_loop", Op::Array},
    {"find_lowest_in_array", Op::Array},
    {"find_highest_in_array", Op::Array},
    {"random_scope_in_array", Op::Array},
    {"clear_temp_array", Op::Clear},
    {"add_to_temp_array", Op::Definition},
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

// A variable reference split into its parts: "ROOT.x", "PREV.PREV.x" and
// "GER.x" name x in another scope, "x@GER", "x^0" and "x?1" name x with a
// target, an index or a default.
struct VariableReference {
  std::string_view name;  // the variable itself
  bool global = false;    // written "global.x" (any case)
  bool scoped = false;    // written behind a scope
};

VariableReference split_reference(std::string_view written) {
  VariableReference ref{written};
  if (const auto cut = ref.name.find_first_of("@^?"); cut != std::string_view::npos) ref.name = ref.name.substr(0, cut);
  const auto dot = ref.name.rfind('.');
  if (dot == std::string_view::npos) return ref;
  ref.global = dot == 6 && equals_ignore_ascii_case(ref.name.substr(0, 6), "global");
  ref.scoped = !ref.global;
  ref.name = ref.name.substr(dot + 1);
  return ref;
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

bool VariableRule::indexed_behind_scope(std::string_view name) {
  if (!scoped_names_) {
    scoped_names_.emplace();
    for (const SharedStr& key : variables_.keys()) {
      const VariableReference ref = split_reference(key.view());
      if (ref.scoped && variables_.has_occurrences(key.view())) scoped_names_->emplace(ref.name);
    }
  }
  return scoped_names_->contains(absl::string_view(name.data(), name.size()));
}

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
  const VariableReference ref = split_reference(*found);
  const std::string_view name = ref.name;
  // Clearing reads nothing.
  if (*op == Op::Clear) return;
  if (*op == Op::Definition || *op == Op::Temporary) {
    if (*op == Op::Temporary && !ref.global) return;
    // Set behind a scope: the scope it lives in is not known here.
    const Scope scope = ref.scoped ? Scope::Global : current;
    definitions_.insert_or_assign(std::string(name), VariableDefinition{*op == Op::Temporary, scope});
    return;
  }
  if (ref.global || is_builtin_variable(name)) return;
  bool report = false;
  auto it = definitions_.find(absl::string_view(name.data(), name.size()));
  if (ref.scoped) {
    // Read in another scope: any definition of the name will do.
    report = it == definitions_.end() && !indexed(name) && !indexed(*found) && !indexed_behind_scope(name);
  } else if (it != definitions_.end() && it->second.temp) {
    report = true;
  } else if (it != definitions_.end() && variable_scope_reachable(it->second.scope, current)) {
    return;
  } else {
    report = !indexed(name) && (name.size() == found->size() || !indexed(*found)) && !indexed_behind_scope(name);
  }
  if (!report) return;
  std::string message = std::string(label_of(*op)) + " '" + std::string(*found) +
                        "' not defined in accessible scope (current: " + std::string(scope_display_name(current)) +
                        ") \u2014 unset variables read as 0; possible typo.";
  push_diagnostic(diagnostics, make_diagnostic(context.line_index.to_lsp_range(node.value_range),
                                               DiagnosticCode::QMK9001, std::move(message)));
}

std::unique_ptr<StatelessRule> make_variable_rule(const RuleSetup& setup) {
  return std::make_unique<VariableRule>(setup.variables);
}

}  // namespace qmk
