#include "validation/diagnostics.h"

#include <algorithm>
#include <array>
#include <utility>

#include "parser/finding.h"
#include "utils/line_index.h"
#include "parser/lsp_convert.h"

namespace qmk {

Diagnostic make_diagnostic(const Range& range, DiagnosticSeverity severity, std::string_view code,
                           std::string message) {
  Diagnostic d;
  d.range = range;
  d.severity = severity;
  if (!code.empty()) d.code.emplace(code);
  d.source.emplace(kDiagnosticSource);
  d.message = std::move(message);
  return d;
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
  d.severity = static_cast<DiagnosticSeverity>(static_cast<std::uint8_t>(finding.severity) + 1);
  d.code = finding.code;
  d.source.emplace(kDiagnosticSource);
  d.message = finding.message;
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

namespace {

using S = DiagnosticSeverity;
constexpr std::optional<S> kError = S::Error;
constexpr std::optional<S> kWarning = S::Warning;
constexpr std::optional<S> kInfo = S::Information;
constexpr std::optional<S> kHint = S::Hint;
constexpr std::optional<S> kPerSite = std::nullopt;
constexpr std::optional<DiagnosticTag> kNoTag = std::nullopt;

constexpr std::string_view kSyntax = "validation pipeline (parse errors)";
constexpr std::string_view kLocChecks = "localisation checks";
constexpr std::string_view kLocParser = "localisation parser";
constexpr std::string_view kLocText = "localisation text checks";
constexpr std::string_view kStyling = "styling checks";

constexpr std::array kCatalogue = {
    // Syntax and file encoding.
    DiagnosticCodeInfo{"QMK001", "script syntax error without a QMK6000 to QMK6004 prefix", kError, kNoTag,
                       kSyntax},
    DiagnosticCodeInfo{"QMK6000", "block left open at the end of the file", kInfo, kNoTag, kSyntax},
    DiagnosticCodeInfo{"QMK6001",
                       "closing brace without an opening one; in AI-area files, unknown continent",
                       kPerSite, kNoTag, "validation pipeline (parse errors); AI-area rule"},
    DiagnosticCodeInfo{"QMK6002",
                       "section sign outside a quoted value; in AI-area files, unknown strategic region",
                       kWarning, kNoTag, "validation pipeline (parse errors); AI-area rule"},
    DiagnosticCodeInfo{"QMK6003", "two assignments on one line", kError, kNoTag, kSyntax},
    DiagnosticCodeInfo{"QMK6004", "number that starts with a dot", kError, kNoTag, kSyntax},
    DiagnosticCodeInfo{"QMK6005", "localisation file without exactly one UTF-8 byte-order mark on disk", kError,
                       kNoTag, kLocChecks},
    // References.
    DiagnosticCodeInfo{"QMK002",
                       "unknown reference: ability, country tag, ideology, province, sound effect, trait, sprite",
                       kWarning, kNoTag,
                       "ability, country-tag, ideology, province, sound, trait and sprite reference rules"},
    DiagnosticCodeInfo{"QMK004", "trigger or effect not valid in the current scope", kWarning, kNoTag,
                       "scope rule"},
    DiagnosticCodeInfo{"QMK005", "localisation key without a definition", kHint, kNoTag,
                       "localisation-key rule"},
    // Characters, buildings, map.
    DiagnosticCodeInfo{"QMK1002", "building level above its maximum", kError, kNoTag, "building rule"},
    DiagnosticCodeInfo{"QMK1004", "character skill above its maximum", kError, kNoTag, "character rule"},
    DiagnosticCodeInfo{"QMK1006", "character skill above the bonus cap", kWarning, kNoTag, "character rule"},
    DiagnosticCodeInfo{"QMK1007", "negative character skill", kWarning, kNoTag, "character rule"},
    DiagnosticCodeInfo{"QMK2001", "victory-point province not among the state's provinces", kHint, kNoTag,
                       "victory-point rule"},
    // Events, abilities, achievements, division templates, aces.
    DiagnosticCodeInfo{"QMK3001", "achievement localisation key missing", kWarning, kNoTag, "achievement rule"},
    DiagnosticCodeInfo{"QMK3002", "ability localisation key missing", kWarning, kNoTag, "ability rule"},
    DiagnosticCodeInfo{"QMK3003", "required ability field missing", kPerSite, kNoTag, "ability rule"},
    DiagnosticCodeInfo{"QMK3004", "ability without ai_will_do", kInfo, kNoTag, "ability rule"},
    DiagnosticCodeInfo{"QMK3005", "unknown unit type", kWarning, kNoTag, "division-template rule"},
    DiagnosticCodeInfo{"QMK3006", "unknown division template", kWarning, kNoTag, "division-template rule"},
    DiagnosticCodeInfo{"QMK3007", "unit type written in another casing than its definition", kHint, kNoTag,
                       "division-template rule"},
    DiagnosticCodeInfo{"QMK3008", "event namespace missing, not loaded or declared later", kError, kNoTag,
                       "event rules"},
    DiagnosticCodeInfo{"QMK3009", "event id with a suffix that is not an integer", kWarning, kNoTag,
                       "event rules"},
    DiagnosticCodeInfo{"QMK3010", "numeric event id of 100000 or more", kWarning, kNoTag, "event rules"},
    DiagnosticCodeInfo{"QMK3011", "event id defined twice in one file", kError, kNoTag, "event rules"},
    DiagnosticCodeInfo{"QMK3012", "event namespace declared in another file too", kInfo, kNoTag,
                       "event namespace rule"},
    DiagnosticCodeInfo{"QMK3013", "event option without a name", kWarning, kNoTag, "event rules"},
    DiagnosticCodeInfo{"QMK3016", "event without title and description", kWarning, kNoTag, "event rules"},
    DiagnosticCodeInfo{"QMK3017", "event options without ai_chance", kInfo, kNoTag, "event rules"},
    DiagnosticCodeInfo{"QMK3018", "event title key not localised", kWarning, kNoTag, "event rules"},
    DiagnosticCodeInfo{"QMK3019", "event description key not localised", kWarning, kNoTag, "event rules"},
    DiagnosticCodeInfo{"QMK3020", "event picture sprite not found; unknown ace modifier tag", kWarning, kNoTag,
                       "event rules; ace rule"},
    DiagnosticCodeInfo{"QMK3021", "event file in a subfolder of events/", kError, kNoTag,
                       "validation pipeline"},
    DiagnosticCodeInfo{"QMK3022", "event reference without a definition", kWarning, kNoTag, "event rules"},
    // Sprites, ideas, country tags.
    DiagnosticCodeInfo{"QMK4001", "unknown portrait sprite", kWarning, kNoTag, "portrait rule"},
    DiagnosticCodeInfo{"QMK4002", "unknown country metadata sprite", kWarning, kNoTag, "sprite reference rule"},
    DiagnosticCodeInfo{"QMK4003", "idea without picture and without a default sprite", kWarning, kNoTag,
                       "idea rule"},
    DiagnosticCodeInfo{"QMK4004", "idea reference in another casing than its definition", kHint, kNoTag,
                       "idea rule"},
    DiagnosticCodeInfo{"QMK4005", "reserved country tag", kWarning, kNoTag, "country tag rule"},
    // Buildings, resources, terrain, decisions, focus filters.
    DiagnosticCodeInfo{"QMK5001", "unknown state category; no dynamic country tags", kWarning, kNoTag,
                       "state-category rule; country tag rule"},
    DiagnosticCodeInfo{"QMK5002", "unknown resource; too few dynamic country tags", kPerSite, kNoTag,
                       "resource rule; country tag rule"},
    DiagnosticCodeInfo{"QMK5003", "unknown building", kWarning, kNoTag, "building rule"},
    DiagnosticCodeInfo{"QMK5004", "unknown naval terrain", kWarning, kNoTag, "terrain rule"},
    DiagnosticCodeInfo{"QMK5005", "unknown terrain", kWarning, kNoTag,
                       "terrain rule; province definitions validator"},
    DiagnosticCodeInfo{"QMK5006", "decision category not declared", kError, kNoTag, "decision rules"},
    DiagnosticCodeInfo{"QMK5007", "category-only key inside a decision", kError, kNoTag, "decision rules"},
    DiagnosticCodeInfo{"QMK5008", "decision without any effect", kWarning, kNoTag, "decision rules"},
    DiagnosticCodeInfo{"QMK5009", "decision with both cost and custom_cost_trigger", kWarning, kNoTag,
                       "decision rules"},
    DiagnosticCodeInfo{"QMK5010", "unknown focus search filter", kWarning, kNoTag, "focus-filter rule"},
    // Variables.
    DiagnosticCodeInfo{"QMK9001",
                       "variable or array read, changed or used as an array without a reachable definition",
                       kWarning, kNoTag, "variables rule"},
    // Named codes.
    DiagnosticCodeInfo{"styling_eof_newline", "the file does not end with a line break", kInfo, kNoTag,
                       kStyling},
    DiagnosticCodeInfo{"styling_trailing", "trailing spaces or tabs on a line", kInfo, kNoTag, kStyling},
    DiagnosticCodeInfo{"styling_indent", "indentation not made of the expected tabs", kInfo, kNoTag, kStyling},
    DiagnosticCodeInfo{"styling_assignment_space", "not exactly one space each side of an assignment", kInfo,
                       kNoTag, kStyling},
    DiagnosticCodeInfo{"styling_brace_space", "spacing inside or around the braces of a single-line block",
                       kInfo, kNoTag, kStyling},
    DiagnosticCodeInfo{"styling_path_separator", "texture path with doubled or backward slashes", kInfo,
                       kNoTag, "texture path rule"},
    DiagnosticCodeInfo{"styling_brace_newline", "opening brace on its own line", kPerSite, kNoTag,
                       "none (named by the quick fixes only)"},
    DiagnosticCodeInfo{"duplicate_key", "the same key twice in one block", kWarning, kNoTag, "rule engine"},
    DiagnosticCodeInfo{"duplicate_loc_key", "localisation key defined more than once", kWarning, kNoTag,
                       kLocChecks},
    DiagnosticCodeInfo{"unnecessary_version", "localisation entry with a version number", kHint,
                       DiagnosticTag::Unnecessary, "localisation parser (version hint)"},
    DiagnosticCodeInfo{"unescaped_quote", "double quote inside a localisation value without a backslash",
                       kPerSite, kNoTag, kLocParser},
    DiagnosticCodeInfo{"unknown_language", "localisation language header naming an unsupported language",
                       kPerSite, kNoTag, kLocParser},
    DiagnosticCodeInfo{"missing_language_header", "localisation file without a language header", kPerSite,
                       kNoTag, kLocParser},
    DiagnosticCodeInfo{"unclosed_color_code", "colour code of a localisation value left open", kPerSite, kNoTag,
                       kLocText},
    DiagnosticCodeInfo{"unknown_color_code", "colour code of a localisation value that is not defined",
                       kPerSite, kNoTag, kLocText},
    DiagnosticCodeInfo{"dangling_color_reset", "colour reset of a localisation value without an open colour",
                       kPerSite, kNoTag, kLocText},
    DiagnosticCodeInfo{"invalid_var_format", "malformed variable of a localisation value", kPerSite, kNoTag,
                       kLocText},
    DiagnosticCodeInfo{"unknown_loc_formatter", "unknown formatter of a localisation value", kPerSite, kNoTag,
                       kLocText},
    DiagnosticCodeInfo{"invalid_loc_scope", "bracket command of a localisation value with an invalid scope",
                       kPerSite, kNoTag, kLocText},
    DiagnosticCodeInfo{"escaped_bracket", "backslash before a square bracket of a localisation value", kPerSite, kNoTag,
                       kLocText},
    DiagnosticCodeInfo{"unescaped_bracket", "square brackets of a localisation value with unrecognised content", kPerSite,
                       kNoTag, kLocText},
};

}  // namespace

std::span<const DiagnosticCodeInfo> diagnostic_catalogue() { return kCatalogue; }

const DiagnosticCodeInfo* find_diagnostic_code(std::string_view code) {
  auto it = std::find_if(kCatalogue.begin(), kCatalogue.end(),
                         [code](const DiagnosticCodeInfo& info) { return info.code == code; });
  return it == kCatalogue.end() ? nullptr : &*it;
}

}  // namespace qmk
