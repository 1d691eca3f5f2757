/*
 * Turns the findings of rules into diagnostics and appends them to the caller's list. The three
 * reporting functions share one path: the range is converted through the context's line index, a
 * diagnostic is built from it, and push_diagnostic() adds it. A separate helper words the list of
 * known names that a message can end with.
 */
#include "rules/rule_report.h"

#include <algorithm>
#include <utility>

#include "rules/rule.h"
#include "utils/line_index.h"
#include "validation/diagnostics.h"

namespace qmk {

void report(std::vector<Diagnostic>& diagnostics, const RuleContext& context, const LineColRange& range,
            FixedSeverityCode code, std::string message, std::optional<Json> data) {
  Diagnostic d = make_diagnostic(context.line_index.to_lsp_range(range), code, std::move(message));
  d.data = std::move(data);
  push_diagnostic(diagnostics, std::move(d));
}

void report(std::vector<Diagnostic>& diagnostics, const RuleContext& context, const LineColRange& range,
            SiteSeverityCode code, DiagnosticSeverity severity, std::string message) {
  push_diagnostic(diagnostics,
                  make_diagnostic(context.line_index.to_lsp_range(range), code, severity, std::move(message)));
}

void report_uncoded(std::vector<Diagnostic>& diagnostics, const RuleContext& context, const LineColRange& range,
                    DiagnosticSeverity severity, std::string message) {
  push_diagnostic(diagnostics,
                  make_uncoded_diagnostic(context.line_index.to_lsp_range(range), severity, std::move(message)));
}

// Taken by value, so sorting leaves the caller's list alone. {"b", "a"} gives ". Known: a, b", and
// no names give "", so the result can be appended to a message without a check.
std::string known_names_suffix(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  if (joined.empty()) return joined;
  return ". Known: " + joined;
}

}  // namespace qmk
