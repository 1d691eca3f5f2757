#pragma once

#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/rule_harness.h"

namespace qmk::test {

// "CODE line:character message" for each finding with one of `codes`, so a
// table row can list what it expects in one line per finding.
inline std::vector<std::string> semantic_rows(const SymbolIndex& index, const std::string& path,
                                              const std::string& text, const std::vector<std::string>& codes,
                                              const std::vector<std::string>& roots = {"/mod"}) {
  RuleRunOptions options;
  options.scan_roots = roots;
  std::vector<std::string> out;
  for (const RuleFinding& f : findings_with_codes(run_rules_on(index, path, text, options), codes))
    out.push_back(fmt::format("{} {}:{} {}", f.code, f.start_line, f.start_character, f.message));
  return out;
}

}  // namespace qmk::test
