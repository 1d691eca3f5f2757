/*
 * Follows the variables a script sets and reports uses of names found neither earlier in the
 * document nor in the variable index. check_node() works out the scope and hands over to check(),
 * which records what the effect fills, then tests the values the operation reads, and last either
 * records the variable it sets or tests the one it uses. definitions_ and temporaries_ carry what
 * was set from one statement to the next and are not emptied here, so nodes must come in document
 * order and a rule object serves a single document.
 */
#include "rules/variables.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "data/builtin_variables.h"
#include "data/variable_reference.h"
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

// Keys must be lower case, because classify_variable_key() lowers the key it looks up. The class
// decides what check() does: add_to_array is a definition, so it records its array, while
// remove_from_array needs one that is already defined.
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
    {"career_profile_set_temp_variable", Op::Temporary},
};

// A variable or array an effect fills with its result: the parameter that
// names it and the name it gets when that parameter is left out.
struct Output {
  std::string_view key;
  std::string_view parameter;
  std::string_view fallback;  // empty: none without the parameter
  bool temp;
};

// An effect with two results has two rows, and define_outputs() handles both. for_each_loop stands
// here and in kOperations, because it reads an array and also fills variables.
constexpr Output kOutputs[] = {
    {"find_highest_in_array", "value", "v", true},
    {"find_highest_in_array", "index", "i", true},
    {"find_lowest_in_array", "value", "v", true},
    {"find_lowest_in_array", "index", "i", true},
    {"for_each_loop", "value", "v", true},
    {"for_each_loop", "index", "i", true},
    {"for_loop_effect", "value", "v", true},
    {"get_highest_scored_country", "var", "highest_scored_country", false},
    {"get_highest_scored_country_temp", "var", "highest_scored_country", true},
    {"get_sorted_scored_countries", "array", "sorted_country_list", false},
    {"get_sorted_scored_countries", "scores", "country_list_scores", false},
    {"get_sorted_scored_countries_temp", "array", "sorted_country_list", true},
    {"get_sorted_scored_countries_temp", "scores", "country_list_scores", true},
    {"get_supply_vehicles", "var", "", false},
    {"get_supply_vehicles_temp", "var", "", true},
};

// The keys the rule looks at; an output key may be an operation's too.
constexpr auto kVariableKeys = [] {
  // The size comes from the two tables, so a new row in either is picked up without a change here.
  // Keys may repeat: find_highest_in_array comes once from kOperations and twice from kOutputs.
  std::array<std::string_view, std::size(kOperations) + std::size(kOutputs)> keys{};
  std::size_t i = 0;
  for (const KeyOperation& row : kOperations) keys[i++] = row.key;
  for (const Output& row : kOutputs) keys[i++] = row.key;
  return keys;
}();

const absl::flat_hash_map<std::string_view, Op>& operation_table() {
  // Built on the first call and kept until the process ends, so no destructor runs at exit. The
  // views in it point at string literals.
  static const auto* table = [] {
    auto* out = new absl::flat_hash_map<std::string_view, Op>();
    for (const KeyOperation& row : kOperations) out->emplace(row.key, row.op);
    return out;
  }();
  return *table;
}

// The default stands for Array: check() returns for Clear, Definition and Temporary before it can
// report them.
std::string_view label_of(Op op) {
  switch (op) {
    case Op::Read: return "read";
    case Op::Mutation: return "mutation";
    default: return "array";
  }
}

// Expects a key already in lower case; callers pass it through ascii_lower() first.
bool is_name_key(std::string_view lower) {
  return lower == "var" || lower == "name" || lower == "array" || lower == "variable" || lower == "temp_var";
}

// The variable a node names: its scalar value, or the name item of its block.
std::optional<std::string_view> variable_name(const AstStatement& node, const RuleContext& context) {
  const AstValue& value = node.value;
  if (value.scalar()) return value_text(value, context.text);
  const AstBlock* block = value.block();
  if (!block) return std::nullopt;
  // The first name item with a plain or quoted value wins. One whose value is a block is passed
  // over and the search goes on.
  for (const AstNode& item : block->children) {
    const AstStatement* s = item.statement();
    if (!s || !is_name_key(ascii_lower(rule_key(context, *s)))) continue;
    if (s->value.scalar() || s->value.quoted()) return value_text(s->value, context.text);
  }
  // The short form has no name item: in "{ x = 5 }" the single statement's key, x, is the
  // variable.
  if (block->children.size() == 1) {
    if (const AstStatement* only = block->children.front().statement()) return rule_key(context, *only);
  }
  return std::nullopt;
}

// The values a node reads as variables: "value" (and a clamp's "min" and
// "max") in its block, or the value of its short form "{ x = y }"; numbers,
// quoted texts and script constants are not variables.
std::vector<const AstStatement*> value_reads(const AstStatement& node, const RuleContext& context) {
  std::vector<const AstStatement*> out;
  const AstBlock* block = node.value.block();
  if (!block) return out;
  const std::string_view op = rule_key(context, node);
  auto names_variable = [&](const AstStatement& s) {
    return s.value.scalar() && value_names_variable(value_text(s.value, context.text).value_or(""));
  };
  bool named = false;
  for (const AstNode& item : block->children) {
    const AstStatement* s = item.statement();
    if (!s) continue;
    const std::string_view key = rule_key(context, *s);
    // Remembered for the short form test below. In "{ var = x }" the single item names the
    // variable, and without this flag x would be taken for a value that is read.
    named = named || is_name_key(ascii_lower(key));
    if (is_variable_value_key(op, key) && names_variable(*s)) out.push_back(s);
  }
  if (!named && block->children.size() == 1 && reads_short_form_value(op))
    if (const AstStatement* only = block->children.front().statement(); only && names_variable(*only))
      out.push_back(only);
  return out;
}

}  // namespace

std::optional<VariableOperation> classify_variable_key(std::string_view key) {
  // The longest key in kOperations, career_profile_set_temp_variable, has exactly 32 characters,
  // so a longer key cannot match. A longer row would need a higher limit, or it would not be
  // found.
  if (key.size() > 32) return std::nullopt;
  const auto& table = operation_table();
  auto it = table.find(LowerKey(key).view());
  if (it == table.end()) return std::nullopt;
  return it->second;
}

bool variable_scope_reachable(Scope defined, Scope current) {
  // The relation runs one way: a country's variable can be read from a state, unit or character,
  // but a state's variable cannot be read from a country. Pairs not listed here are unreachable,
  // even when the current scope is Global.
  if (defined == current || defined == Scope::Global) return true;
  if (defined == Scope::State) return current == Scope::Character;
  if (defined == Scope::Country)
    return current == Scope::State || current == Scope::Unit || current == Scope::Character;
  return false;
}

bool VariableRule::indexed(std::string_view written) const {
  return variables_.has_role(variable_index_name(written), VariableRole::Operation);
}

RuleInterest VariableRule::interest(const RuleContext&) const { return RuleInterest::on_keys(kVariableKeys); }

void VariableRule::check_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
                              bool pushed_frame, std::vector<Diagnostic>& diagnostics) {
  // The rule changes its own maps while it checks, so a call made while another is still running
  // is refused with an exception.
  if (busy_) throw std::logic_error("VariableRule entered twice");
  busy_ = true;
  // Clears the flag on every way out, also when check() throws. Without it one exception would
  // make all later calls fail as a second entry.
  struct Release {
    bool& flag;
    ~Release() { flag = false; }
  } release{busy_};
  check(node, context, written_scope(stack, pushed_frame), diagnostics);
}

void VariableRule::define(std::string_view written, bool temp, Scope current) {
  const VariableReference ref = split_variable_reference(written);
  // A temporary name goes into temporaries_ alone. After "set_temp_variable = { t = 1 }" a value
  // may read t through value_defined(), but "has_variable = t" does not see it, because check()
  // looks up names in definitions_ and the index.
  if (temp && !ref.global) {
    temporaries_.emplace(ref.name);
    return;
  }
  // Set behind a scope: the scope it lives in is not known here.
  const Scope scope = ref.scoped ? Scope::Global : current;
  // The latest definition replaces an earlier one together with its scope, so each name has one
  // entry. A scope of Global makes the name reachable from everywhere.
  definitions_.insert_or_assign(std::string(ref.name), VariableDefinition{temp, scope});
}

void VariableRule::define_outputs(const AstStatement& node, const RuleContext& context, Scope current) {
  const LowerKey lower(rule_key(context, node));
  const AstBlock* block = node.value.block();
  for (const Output& output : kOutputs) {
    // There is no early exit after a match, since the next row may hold the same effect's second
    // result.
    if (output.key != lower.view()) continue;
    std::optional<std::string_view> named;
    if (block) {
      for (const AstNode& item : block->children) {
        const AstStatement* s = item.statement();
        if (s && equals_ignore_ascii_case(rule_key(context, *s), output.parameter) && s->value.scalar())
          named = value_text(s->value, context.text);
      }
    }
    // For "find_highest_in_array = { array = a value = best }" the first row defines best and the
    // second, with no "index" given, defines i. An effect whose value is no block gets the
    // fallback names too. An empty name, as for get_supply_vehicles without "var", defines
    // nothing.
    const std::string_view name = named.value_or(output.fallback);
    if (!name.empty()) define(name, output.temp, current);
  }
}

void VariableRule::check(const AstStatement& node, const RuleContext& context, Scope current,
                         std::vector<Diagnostic>& diagnostics) {
  // This must come before the key is classified: get_supply_vehicles and other effects that are no
  // operations leave at the next test, and their results would go unrecorded.
  define_outputs(node, context, current);
  const auto op = classify_variable_key(rule_key(context, node));
  if (!op) return;
  // Clearing reads nothing.
  if (*op == Op::Clear) return;
  // The values come first: "set_variable = { x = x }" reads x before setting it.
  for (const AstStatement* read : value_reads(node, context)) {
    const std::string_view written = *value_text(read->value, context.text);
    // A missing value is reported as a read at its own place, whatever the operation is. The
    // operation's own name is tested separately below, so one statement can give several
    // diagnostics.
    if (!value_defined(written, current, context)) report(Op::Read, written, current, read->value_range, context, diagnostics);
  }
  auto found = variable_name(node, context);
  if (!found) return;
  // Setting a variable needs no earlier definition, so these two classes end here without a
  // report. What remains is Read, Mutation and Array.
  if (*op == Op::Definition || *op == Op::Temporary) {
    define(*found, *op == Op::Temporary, current);
    return;
  }
  const VariableReference ref = split_variable_reference(*found);
  const std::string_view name = ref.name;
  // A scope ("THIS = ROOT.var:s" compares scopes), a tag that exists, a
  // number or a spelling no variable's name has is no variable to look for.
  if (ref.global || is_builtin_variable(name) || !can_be_variable(name) || variables_.names_tag(name)) return;
  bool missing = false;
  // Looked up by the bare name, without its scope, which is also how define() stores it.
  auto it = definitions_.find(absl::string_view(name.data(), name.size()));
  if (ref.scoped) {
    // Read in another scope: any definition of the name will do.
    missing = it == definitions_.end() && !indexed(name);
  } else if (it != definitions_.end() && it->second.temp) {
    missing = true;
  } else if (it != definitions_.end() && variable_scope_reachable(it->second.scope, current)) {
    return;
  } else {
    // A definition out of reach does not settle the matter, as the index may know the name from
    // elsewhere. If x was set in a state and is read in a country, it is reported when the index
    // has no operation that names it.
    missing = !indexed(name);
  }
  if (missing) report(*op, *found, current, node.value_range, context, diagnostics);
}

bool VariableRule::value_defined(std::string_view written, Scope current, const RuleContext& context) {
  const VariableReference ref = split_variable_reference(written);
  const std::string_view name = ref.name;
  // The game's own values are read in any letter case ("OVERLORD", "FROM.OWNER").
  if (ref.global || is_builtin_variable(name) || is_builtin_variable(ascii_lower(name))) return true;
  // A tag that exists is a scope, read as one.
  if (variables_.names_tag(name)) return true;
  // A character is a value too, kept as a scope.
  if (context.characters.contains(written)) return true;
  // A name made with a target ("x_@ROOT") cannot be judged here.
  if (const auto at = written.find('@'); at != std::string_view::npos && at > 0 && written[at - 1] == '_') return true;
  // A temporary variable is there to be read as a value.
  if (temporaries_.contains(absl::string_view(name.data(), name.size()))) return true;
  const auto it = definitions_.find(absl::string_view(name.data(), name.size()));
  // A temporary entry counts as defined here, unlike in check(). Behind a scope any entry will do,
  // because the scope it is read in is not compared with the one it was set in.
  if (it != definitions_.end() &&
      (it->second.temp || ref.scoped || variable_scope_reachable(it->second.scope, current)))
    return true;
  // The last resort: a name not set so far in this document may still be set by an operation the
  // index knows.
  return indexed(name);
}

void VariableRule::report(VariableOperation op, std::string_view written, Scope current, const LineColRange& range,
                          const RuleContext& context, std::vector<Diagnostic>& diagnostics) {
  std::string message = std::string(label_of(op)) + " '" + std::string(written) +
                        "' not defined in accessible scope (current: " + std::string(scope_display_name(current)) +
                        ") \u2014 unset variables read as 0; possible typo.";
  push_diagnostic(diagnostics, make_diagnostic(context.line_index.to_lsp_range(range), DiagnosticCode::QMK9001,
                                               std::move(message)));
}

// The rule keeps a reference to the map, not a copy, so the map must outlive the rule.
std::unique_ptr<StatelessRule> make_variable_rule(const RuleSetup& setup) {
  return std::make_unique<VariableRule>(setup.variables);
}

}  // namespace qmk
