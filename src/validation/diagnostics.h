#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/protocol_types.h"
#include "protocol/diagnostic_codes.h"

namespace qmk {

struct Finding;
class LineIndex;

// Source of every finding except the map-data ones.
inline constexpr std::string_view kDiagnosticSource = "Quillmark";

// Appends at the end; records are never removed, reordered or merged.
inline void push_diagnostic(std::vector<Diagnostic>& diagnostics, Diagnostic diagnostic) {
  diagnostics.push_back(std::move(diagnostic));
}

// A record with source "Quillmark", its code and severity from the catalogue.
Diagnostic make_diagnostic(const Range& range, FixedSeverityCode code, std::string message);

// The same for a code whose severity each site gives.
Diagnostic make_diagnostic(const Range& range, SiteSeverityCode code, DiagnosticSeverity severity,
                           std::string message);

// The same for a code and severity picked from a checked table row.
Diagnostic make_diagnostic(const Range& range, CodedSeverity code, std::string message);

// A record with source "Quillmark" and no code.
Diagnostic make_uncoded_diagnostic(const Range& range, DiagnosticSeverity severity, std::string message);

// A map-data record: no source and no code.
Diagnostic make_map_diagnostic(const Range& range, DiagnosticSeverity severity, std::string message);

// Range on one line, columns already in UTF-16 code units.
Range line_range(std::uint32_t line, std::uint32_t start_character, std::uint32_t end_character);
// The same for line `line` of the text indexed by `line_index`, counted by line
// feeds: from the first of its protocol lines to the last.
Range line_range(const LineIndex& line_index, std::uint32_t line, std::uint32_t start_character,
                 std::uint32_t end_character);

// Data payloads read back by the quick fixes.
Json expected_tabs_data(std::uint32_t expected_tabs);  // {"expected_tabs": n}
Json fix_data(std::string_view fix);                   // {"fix": text}
Json name_data(std::string_view name);                 // "name"

// The finding as a protocol record; ranges converted with the index of the validated text.
Diagnostic finding_to_diagnostic(const Finding& finding, const LineIndex& line_index);

// Every code the system produces or names, grouped by area.
std::span<const DiagnosticCodeInfo> diagnostic_catalogue();

// The catalogue entry of a code, or nullptr.
const DiagnosticCodeInfo* find_diagnostic_code(std::string_view code);

}  // namespace qmk
