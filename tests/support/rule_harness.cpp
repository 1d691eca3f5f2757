/*
 * Runs the rules over a text held in memory and reduces the results to values a test can compare.
 * run_rules_on turns a path into a URI and hands over to run_rules_on_uri, which builds the
 * validation context from the options, parses the text and lets the engine append to one vector.
 * The diagnostics then go through rule_findings, either directly or by way of findings_with_codes,
 * which filters them.
 */
#include "support/rule_harness.h"

#include <re2/re2.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "parser/parser.h"
#include "rules/rule_engine.h"
#include "utils/uri.h"
#include "validation/pipeline.h"

namespace qmk::test {

// googletest finds this operator through the argument's namespace and prints findings with it when
// a comparison fails.
std::ostream& operator<<(std::ostream& out, const RuleFinding& f) {
  return out << "{" << (f.code.empty() ? "<no code>" : f.code) << " " << f.start_line << ":" << f.start_character
             << "-" << f.end_line << ":" << f.end_character << " \"" << f.message << "\"}";
}

std::string rule_uri(std::string_view path) {
  auto uri = path_to_uri(path);
  if (!uri) throw std::invalid_argument("no file URI for " + std::string(path));
  return *uri;
}

std::vector<Diagnostic> run_rules_on_uri(const SymbolIndex& index, std::string_view uri, std::string_view text,
                                         const RuleRunOptions& options) {
  auto patterns = std::make_shared<IgnorePatternList>();
  for (const std::string& p : options.ignore_localization) patterns->push_back(std::make_shared<const re2::RE2>(p));

  // The engine only reads the index; the shared handle does not own it.
  ValidationContext validation;
  // Aliasing an empty shared_ptr gives a handle without a reference count, so dropping it deletes
  // nothing. The caller's index must therefore outlive the run.
  validation.symbol_index = std::shared_ptr<SymbolIndex>(std::shared_ptr<SymbolIndex>{}, const_cast<SymbolIndex*>(&index));
  validation.settings = ValidationSettings{.scope_validation_enabled = options.scope_validation,
                                           .game_path = options.game_path,
                                           .ignore_localization = std::move(patterns)};
  // The same roots go to identify_document below, so the context and the document's identity rest
  // on one list.
  validation.scan_roots = std::make_shared<const std::vector<std::string>>(options.scan_roots);

  const ParsedFile parsed = parse_script(text);
  std::vector<Diagnostic> diagnostics;
  run_rules(validation, parsed, diagnostics, false, identify_document(uri, options.scan_roots));
  return diagnostics;
}

std::vector<Diagnostic> run_rules_on(const SymbolIndex& index, std::string_view path, std::string_view text,
                                     const RuleRunOptions& options) {
  const std::string uri = rule_uri(path);
  return run_rules_on_uri(index, uri, text, options);
}

std::vector<RuleFinding> rule_findings(const std::vector<Diagnostic>& diagnostics) {
  std::vector<RuleFinding> out;
  // A missing code becomes "", which is what lets findings_with_codes select such records.
  for (const Diagnostic& d : diagnostics)
    out.push_back(RuleFinding{d.code.value_or(""), d.range.start.line, d.range.start.character, d.range.end.line,
                              d.range.end.character, d.message});
  return out;
}

std::vector<RuleFinding> findings_with_codes(const std::vector<Diagnostic>& diagnostics,
                                             const std::vector<std::string>& codes) {
  std::vector<RuleFinding> out;
  // The outer loop runs over the findings, so they keep production order whatever the order of
  // codes, and a code listed twice does not repeat a finding. An empty list selects nothing.
  for (const RuleFinding& f : rule_findings(diagnostics))
    if (std::find(codes.begin(), codes.end(), f.code) != codes.end()) out.push_back(f);
  return out;
}

}  // namespace qmk::test
