#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "index/symbol_index.h"
#include "protocol/protocol_types.h"

namespace qmk::test {

// One finding as the engine produced it; protocol positions.
struct RuleFinding {
  std::string code;  // empty when the record has no code
  std::uint32_t start_line = 0;
  std::uint32_t start_character = 0;
  std::uint32_t end_line = 0;
  std::uint32_t end_character = 0;
  std::string message;

  friend bool operator==(const RuleFinding&, const RuleFinding&) = default;
};

std::ostream& operator<<(std::ostream& out, const RuleFinding& finding);

// Settings a rule run may read.
struct RuleRunOptions {
  std::optional<std::string> game_path;
  std::vector<std::string> scan_roots;
  std::vector<std::string> ignore_localization;  // RE2 patterns
  bool scope_validation = false;
};

// The file URI of an absolute path (percent-encoded).
std::string rule_uri(std::string_view path);

// Parses `text` as the document at `path` (an absolute path; its file URI is
// what the rules see) and runs every registered rule over it, as validation
// does. Returns the engine's diagnostics in production order.
std::vector<Diagnostic> run_rules_on(const SymbolIndex& index, std::string_view path, std::string_view text,
                                     const RuleRunOptions& options = {});

// The same run with the URI given as it stands.
std::vector<Diagnostic> run_rules_on_uri(const SymbolIndex& index, std::string_view uri, std::string_view text,
                                         const RuleRunOptions& options = {});

// The findings of a run, reduced to code, range and message.
std::vector<RuleFinding> rule_findings(const std::vector<Diagnostic>& diagnostics);

// Only the findings whose code is one of `codes` ("" selects findings without a code).
std::vector<RuleFinding> findings_with_codes(const std::vector<Diagnostic>& diagnostics,
                                             const std::vector<std::string>& codes);

}  // namespace qmk::test
