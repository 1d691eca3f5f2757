#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/protocol_types.h"
#include "utils/line_col_range.h"
#include "protocol/diagnostic_codes.h"

namespace qmk {

struct RuleContext;

// Appends one finding of a semantic rule, its byte range converted with the
// document's line index; code and severity come from the catalogue.
void report(std::vector<Diagnostic>& diagnostics, const RuleContext& context, const LineColRange& range,
            FixedSeverityCode code, std::string message, std::optional<Json> data = std::nullopt);

// The same for a code whose severity the site gives.
void report(std::vector<Diagnostic>& diagnostics, const RuleContext& context, const LineColRange& range,
            SiteSeverityCode code, DiagnosticSeverity severity, std::string message);

// The same for a finding without a code.
void report_uncoded(std::vector<Diagnostic>& diagnostics, const RuleContext& context, const LineColRange& range,
                    DiagnosticSeverity severity, std::string message);

// ". Known: a, b, c" over the names sorted by bytes; empty when the joined text is.
std::string known_names_suffix(std::vector<std::string> names);

}  // namespace qmk
