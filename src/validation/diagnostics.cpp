/*
 * Builds protocol diagnostics and looks up their codes. The coded builders end in one overload,
 * which adds the code to a record from the uncoded builder, so source and message are filled in
 * one place. Map records are built apart because they carry no source. Parser findings are
 * converted field by field, with their ranges translated through a line index.
 */
#include "validation/diagnostics.h"

#include <algorithm>
#include <utility>

#include "parser/finding.h"
#include "utils/line_index.h"
#include "parser/lsp_convert.h"

namespace qmk {

Diagnostic make_uncoded_diagnostic(const Range& range, DiagnosticSeverity severity, std::string message) {
  Diagnostic d;
  d.range = range;
  d.severity = severity;
  d.source.emplace(kDiagnosticSource);
  d.message = std::move(message);
  return d;
}

Diagnostic make_diagnostic(const Range& range, SiteSeverityCode code, DiagnosticSeverity severity,
                           std::string message) {
  return make_diagnostic(range, CodedSeverity(code, severity), std::move(message));
}

Diagnostic make_diagnostic(const Range& range, CodedSeverity code, std::string message) {
  Diagnostic d = make_uncoded_diagnostic(range, code.severity, std::move(message));
  d.code.emplace(code_text(code.code));
  return d;
}

Diagnostic make_diagnostic(const Range& range, FixedSeverityCode code, std::string message) {
  return make_diagnostic(range, CodedSeverity(code), std::move(message));
}

Diagnostic make_map_diagnostic(const Range& range, DiagnosticSeverity severity, std::string message) {
  Diagnostic d;
  d.range = range;
  d.severity = severity;
  d.message = std::move(message);
  return d;
}

Range line_range(std::uint32_t line, std::uint32_t start_character, std::uint32_t end_character) {
  return Range{Position{line, start_character}, Position{line, end_character}};
}

Range line_range(const LineIndex& line_index, std::uint32_t line, std::uint32_t start_character,
                 std::uint32_t end_character) {
  // One line counted by line feeds can span several protocol lines, so the two columns may belong
  // to different lines: start_character counts on the first, end_character on the last.
  const auto [first, last] = line_index.protocol_lines_of(line);
  return Range{Position{first, start_character}, Position{last, end_character}};
}

Json expected_tabs_data(std::uint32_t expected_tabs) {
  Json j = Json::object();
  j["expected_tabs"] = expected_tabs;
  return j;
}

Json fix_data(std::string_view fix) {
  Json j = Json::object();
  j["fix"] = std::string(fix);
  return j;
}

Json name_data(std::string_view name) { return Json(std::string(name)); }

Diagnostic finding_to_diagnostic(const Finding& finding, const LineIndex& line_index) {
  Diagnostic d;
  d.range = line_index.to_lsp_range(finding.range);
  // The protocol numbers severities from 1 (Error), so a finding's value 0 becomes 1. The cast
  // relies on both enums listing their values in the same order.
  d.severity = static_cast<DiagnosticSeverity>(static_cast<std::uint8_t>(finding.severity) + 1);
  d.code = finding.code;
  d.source.emplace(kDiagnosticSource);
  d.message = finding.message;
  // The optional is filled only when there is something to list, so a finding without related
  // places leaves the field unset.
  if (!finding.related.empty()) {
    auto& related = d.related_information.emplace();
    related.reserve(finding.related.size());
    for (const auto& location : finding.related) related.push_back(to_related_information(location));
  }
  if (!finding.tags.empty()) {
    auto& tags = d.tags.emplace();
    tags.reserve(finding.tags.size());
    for (auto tag : finding.tags) tags.push_back(static_cast<DiagnosticTag>(static_cast<std::uint8_t>(tag) + 1));
  }
  return d;
}

std::span<const DiagnosticCodeInfo> diagnostic_catalogue() { return kDiagnosticCatalogue; }

const DiagnosticCodeInfo* find_diagnostic_code(std::string_view code) {
  // The scan is linear, and the pointer it yields refers to the entry in the table itself, so the
  // caller does not own it.
  auto it = std::find_if(kDiagnosticCatalogue.begin(), kDiagnosticCatalogue.end(),
                         [code](const DiagnosticCodeInfo& info) { return info.code == code; });
  return it == kDiagnosticCatalogue.end() ? nullptr : &*it;
}

}  // namespace qmk
