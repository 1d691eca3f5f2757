#pragma once

#include <cstdint>

#include "parser/finding.h"
#include "protocol/diagnostic_codes.h"

namespace qmk {

constexpr FindingSeverity to_finding_severity(DiagnosticSeverity severity) {
  return static_cast<FindingSeverity>(static_cast<std::uint8_t>(severity) - 1);
}

// Code, severity and tag of a finding, all from the catalogue.
inline void set_code(Finding& finding, FixedSeverityCode code) {
  finding.code.emplace(code_text(code.code));
  finding.severity = to_finding_severity(code.severity());
  if (const auto tag = code_info(code.code).tag)
    finding.tags.push_back(static_cast<FindingTag>(static_cast<std::uint8_t>(*tag) - 1));
}

// The code from the catalogue, the severity as the site gives it.
inline void set_code(Finding& finding, SiteSeverityCode code, FindingSeverity severity) {
  finding.code.emplace(code_text(code.code));
  finding.severity = severity;
}

}  // namespace qmk
