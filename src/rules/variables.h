#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "rules/rule.h"

namespace qmk {

// How a key uses a variable.
enum class VariableOperation : std::uint8_t { Definition, Read, Mutation, Array, Temporary, Clear };

// The class of a key (compared ASCII-lower-cased); none for other keys.
std::optional<VariableOperation> classify_variable_key(std::string_view key);

struct VariableDefinition {
  bool temp = false;
  Scope scope = Scope::Global;
};

// Reports a variable or array that is read, changed or used as an array with
// no definition reachable from the current scope, earlier in the document or
// anywhere in the variable index (QMK9001). The game's own variables are
// defined; a name written behind a scope ("ROOT.x", "GER.x") or with a target
// ("x@GER") is the variable x of that scope, and any definition of x counts.
// A value an operation reads ("set_variable = { x = y }", "value = y", a
// clamp's "min" and "max") that is not a number is a read of that variable.
class VariableRule final : public StatelessRule {
 public:
  // Copies the names of the variable map when a name is first looked up
  // there; later index changes are not seen.
  explicit VariableRule(const VariableMap& variables) : variables_(variables) {}

  RuleInterest interest(const RuleContext& context) const override;

  void check_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack, bool pushed_frame,
                  std::vector<Diagnostic>& diagnostics) override;

 private:
  // `current` is the scope the node is written in.
  void check(const AstStatement& node, const RuleContext& context, Scope current,
             std::vector<Diagnostic>& diagnostics);

  // Records a variable set at this point: a temporary one as one a value may read.
  void define(std::string_view written, bool temp, Scope current);
  // Records the variables and arrays the node's effect fills with its result.
  void define_outputs(const AstStatement& node, const RuleContext& context, Scope current);

  // Whether a variable read as the value of an operation is defined.
  bool value_defined(std::string_view written, Scope current, const RuleContext& context);
  void report(VariableOperation op, std::string_view written, Scope current, const LineColRange& range,
              const RuleContext& context, std::vector<Diagnostic>& diagnostics);

  // Whether an operation's name item in the index names the variable
  // `written` names (the other places that name or read a variable do not
  // count).
  bool indexed(std::string_view written) const;

  bool busy_ = false;
  absl::flat_hash_map<std::string, VariableDefinition> definitions_;
  // Temporary variables set earlier in the document, which only a value may read.
  absl::flat_hash_set<std::string> temporaries_;
  const VariableMap& variables_;
};

// True when a definition made in `defined` can be read from `current`.
bool variable_scope_reachable(Scope defined, Scope current);

std::unique_ptr<StatelessRule> make_variable_rule(const RuleSetup& setup);

}  // namespace qmk
