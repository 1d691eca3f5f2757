#include "rules/rule_report.h"

#include <algorithm>
#include <utility>

#include "rules/rule.h"
#include "utils/line_index.h"
#include "validation/diagnostics.h"

namespace qmk {

void report(std::vector<Diagnostic>& diagnostics, const RuleContext& context, const LineColRange& range,
            DiagnosticSeverity severity, std::string_view code, std::string message, std::optional<Json> data) {
  Diagnostic d = make_diagnostic(context.line_index.to_lsp_range(range), severity, code, std::move(message));
  d.data = std::move(data);
  push_diagnostic(diagnostics, std::move(d));
}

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
