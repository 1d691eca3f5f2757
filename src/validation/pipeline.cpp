#include "validation/pipeline.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <cstdint>
#include <filesystem>
#include <span>
#include <utility>

#include "extract/line_fields.h"
#include "index/symbol_index.h"
#include "parser/parser.h"
#include "rules/rule_engine.h"
#include "scanner/ignore.h"
#include "scanner/scan_kinds.h"
#include "utils/ascii_case.h"
#include "utils/line_index.h"
#include "parser/file_kind.h"
#include "parser/map_config.h"
#include "utils/numbers.h"
#include "utils/file_extension.h"
#include "utils/paths.h"
#include "utils/text_lines.h"
#include "utils/unicode.h"
#include "utils/uri.h"
#include "validation/diagnostics.h"
#include "validation/localisation_checks.h"
#include "validation/map_data/adjacencies.h"
#include "validation/map_data/map_object_tables.h"
#include "validation/map_data/province_definitions.h"
#include "validation/map_data/province_lists.h"
#include "validation/styling_checks.h"

namespace qmk {
namespace {

constexpr std::string_view kEventsSubfolderMessage =
    "Files in events/ subdirectories are not loaded by the game. Move this file directly into events/ for it to be "
    "recognised.";

// Columns of the unknown-province finding of the supply-node and railway files.
constexpr std::uint32_t kProvinceLineEndColumn = 100;

// The file lies in a folder below the first "events" folder of its root.
bool in_events_subfolder(const std::vector<std::string_view>& components) {
  for (std::size_t i = 0; i < components.size(); ++i)
    if (components[i] == "events") return components.size() - i > 2;
  return false;
}

// The last components are `tail`.
bool ends_with_components(const std::vector<std::string_view>& components,
                          std::initializer_list<std::string_view> tail) {
  if (components.size() < tail.size()) return false;
  std::size_t i = components.size() - tail.size();
  for (std::string_view part : tail)
    if (components[i++] != part) return false;
  return true;
}

// Some file lies below a "map/strategicregions" folder pair.
bool in_strategic_regions(const std::vector<std::string_view>& components) {
  for (std::size_t i = 0; i + 2 < components.size(); ++i)
    if (components[i] == "map" && components[i + 1] == "strategicregions") return true;
  return false;
}

void report_unknown_province(const LineIndex& line_index, std::uint32_t line, std::uint32_t id,
                             std::vector<Diagnostic>& diagnostics) {
  push_diagnostic(diagnostics, make_map_diagnostic(line_range(line_index, line, 0, kProvinceLineEndColumn),
                                                   DiagnosticSeverity::Warning,
                                                   "Unknown province ID: " + std::to_string(id)));
}

// supply_nodes.txt: the second token of each line is a province id.
void check_supply_nodes(const SymbolIndex& index, std::string_view text, const LineIndex& line_index,
                        std::vector<Diagnostic>& diagnostics) {
  std::uint32_t number = 0;
  LineReader reader(text);
  for (std::string_view line; reader.next(line); ++number) {
    const auto tokens = split_fields(line);
    if (tokens.size() < 2) continue;
    const auto id = parse_u32(tokens[1]);
    if (!id || index.provinces.empty()) continue;
    if (!index.provinces.contains(*id)) report_unknown_province(line_index, number, *id, diagnostics);
  }
}

// railways.txt: level, count n, then n province ids.
void check_railways(const SymbolIndex& index, std::string_view text, const LineIndex& line_index,
                    std::vector<Diagnostic>& diagnostics) {
  std::uint32_t number = 0;
  LineReader reader(text);
  for (std::string_view line; reader.next(line); ++number) {
    const auto tokens = split_fields(line);
    if (tokens.size() < 2) continue;
    const auto count = parse_u64(tokens[1]);
    if (!count) continue;
    const std::size_t last = *count >= tokens.size() ? tokens.size() - 1 : static_cast<std::size_t>(*count) + 1;
    for (std::size_t i = 2; i <= last; ++i) {
      const auto id = parse_u32(tokens[i]);
      if (!id || index.provinces.empty()) continue;
      if (!index.provinces.contains(*id)) report_unknown_province(line_index, number, *id, diagnostics);
    }
  }
}

// Runs `check` on the text after a byte-order mark, which is no part of the
// first line; findings on line 0 move back by the mark's one UTF-16 unit.
template <class Check>
void check_after_bom(std::string_view text, std::vector<Diagnostic>& diagnostics, Check&& check) {
  const std::string_view body = skip_bom(text);
  const std::size_t first = diagnostics.size();
  check(body);
  if (body.size() == text.size()) return;
  for (std::size_t i = first; i < diagnostics.size(); ++i) {
    Range& range = diagnostics[i].range;
    if (range.start.line == 0) ++range.start.character;
    if (range.end.line == 0) ++range.end.character;
  }
}

// The root is a mod or the game: it holds a descriptor or a content folder.
// A folder opened around a lone file is neither.
bool is_content_root(const std::string& root) {
  std::error_code ec;
  const std::filesystem::path base(root);
  if (std::filesystem::is_regular_file(base / "descriptor.mod", ec)) return true;
  for (const char* folder : {"common", "events", "history", "interface", "localisation", "map"})
    if (std::filesystem::is_directory(base / folder, ec)) return true;
  return false;
}

// Parse findings whose message starts with one of these codes carry it; the
// rest are QMK001. A closing brace too many is Information here.
constexpr std::array<CodedSeverity, 5> kSyntaxCodes = {{
    {DiagnosticCode::QMK6000},
    {DiagnosticCode::QMK6001, DiagnosticSeverity::Information},
    {DiagnosticCode::QMK6002},
    {DiagnosticCode::QMK6003},
    {DiagnosticCode::QMK6004},
}};

// Parse findings in parser order, those the reader of the file at `uri` accepts
// left out. The parse dropped the byte-order mark that `text` may start with;
// line 0 is moved back by it.
void add_syntax_findings(const ScriptParse& parse, std::string_view uri, std::string_view text,
                         const LineIndex& line_index, std::vector<Diagnostic>& diagnostics) {
  const std::uint32_t shift = parse.first && has_bom(text) && parse.first->text_view().size() + 3 == text.size() ? 3 : 0;
  for (const ParseError& error : parse.second) {
    if (!syntax_finding_applies(error, uri)) continue;
    const CodedSeverity code = syntax_finding_code(error.message);
    LineColRange range = error.range;
    if (range.start_line == 0) range.start_col += shift;
    if (range.end_line == 0) range.end_col += shift;
    push_diagnostic(diagnostics, make_diagnostic(line_index.to_lsp_range(range), code, error.message.str()));
  }
}

// The rules over the parse of `text`. The tree's columns count from the end
// of a byte-order mark the parse dropped; only without one does the index of
// `text` fit it, else the index of the text after the mark is derived from it
// and line 0 moved back by the mark.
void run_rules_on(const ValidationContext& context, const ScriptParse& parse, std::string_view text,
                  const LineIndex& line_index, bool styling, const DocumentIdentity& document,
                  std::vector<Diagnostic>& diagnostics) {
  const std::string_view parsed = parse.first->text_view();
  if (parsed == text) {
    run_rules(context, *parse.first, line_index, diagnostics, styling, document);
  } else if (has_bom(text) && parsed == text.substr(3)) {
    const LineIndex after_bom(line_index, text, 3);
    const std::size_t first = diagnostics.size();
    run_rules(context, *parse.first, after_bom, diagnostics, styling, document);
    // The client's line 0 holds the mark, one UTF-16 unit, before the text
    // the rules placed their findings on.
    for (std::size_t i = first; i < diagnostics.size(); ++i) {
      Range& range = diagnostics[i].range;
      if (range.start.line == 0) ++range.start.character;
      if (range.end.line == 0) ++range.end.character;
    }
  } else {
    run_rules(context, *parse.first, diagnostics, styling, document);
  }
}

// The styling step over the text and its parse. Its lines are the
// protocol's: a text with a line ended by a carriage return alone is checked
// as the same text with a line feed there, which keeps every protocol
// position, and a parse of that text.
void run_styling(std::string_view text, std::string_view uri, const ParsedFile* parse, const LineIndex& line_index,
                 std::vector<Diagnostic>& diagnostics, const StopCheck& stop) {
  const bool yml = is_localisation_path(uri);
  if (!line_index.has_lone_cr()) {
    check_styling(text, uri, parse ? &parse->items : nullptr, yml, line_index, diagnostics, stop);
    return;
  }
  const std::string fed = with_line_feeds(text);
  std::optional<ParsedFile> fed_parse;
  if (parse) fed_parse.emplace(parse_script(fed));
  // A text the parser reads otherwise has no tree whose spans fit it.
  const bool fits = fed_parse && (fed_parse->text_view() == fed ||
                                  (has_bom(fed) && fed_parse->text_view() == std::string_view(fed).substr(3)));
  check_styling(fed, uri, fits ? &fed_parse->items : nullptr, yml, LineIndex(fed), diagnostics, stop);
}

// The parse of the text being validated: the cached one when it was made
// from this very text, else a new parse, cached only when this text is what
// the open document holds.
ScriptParse script_parse_for(const ValidationContext& context, std::string_view uri, std::string_view text) {
  if (auto cached = context.parsed_scripts->get(uri); cached && cached->first && parse_is_current(*cached->first, text))
    return std::move(*cached);
  if (auto stored = context.documents->get(uri); stored && *stored == text)
    return parse_and_cache_script(context, uri, text);
  auto parsed = std::make_shared<const ParsedFile>(parse_script(text));
  std::vector<ParseError> errors = parsed->errors;
  return {std::move(parsed), std::move(errors)};
}

enum class Branch {
  Localisation,
  SupplyNodes,
  Railways,
  MapBuildings,
  UnitStacks,
  WeatherPositions,
  AdjacencyRules,
  Adjacencies,
  ProvinceDefinitions,
  StrategicRegion,
  OtherTable,
  Script,
};

Branch choose_branch(std::string_view uri, const std::vector<std::string_view>& parts, const MapConfig& map_config) {
  if (is_localisation_path(uri)) return Branch::Localisation;
  if (ends_with_components(parts, {"map", "supply_nodes.txt"})) return Branch::SupplyNodes;
  if (ends_with_components(parts, {"map", "railways.txt"})) return Branch::Railways;
  if (ends_with_components(parts, {"map", "buildings.txt"})) return Branch::MapBuildings;
  if (ends_with_components(parts, {"map", "unitstacks.txt"})) return Branch::UnitStacks;
  if (ends_with_components(parts, {"map", "weatherpositions.txt"})) return Branch::WeatherPositions;
  if (is_adjacency_rules_file(uri)) return Branch::AdjacencyRules;
  if (is_named_table(uri, map_config.adjacencies)) return Branch::Adjacencies;
  if (is_named_table(uri, map_config.definitions)) return Branch::ProvinceDefinitions;
  if (in_strategic_regions(parts) && uri.ends_with(".txt")) return Branch::StrategicRegion;
  if (uri.ends_with(".csv")) return Branch::OtherTable;
  return Branch::Script;
}

}  // namespace

bool is_prose_text(const DocumentIdentity& document, const std::vector<std::string>& roots) {
  if (!document.root_index || *document.root_index >= roots.size()) return false;
  const std::vector<std::string_view> parts = document.components();
  if (parts.empty() || !extension_is(parts.back(), "txt")) return false;
  const bool prose_place = parts.size() == 1 || !is_script_folder(parts[0]) ||
                           (parts.size() == 2 && parts[0] == "interface" && parts[1] == "credits.txt");
  return prose_place && is_content_root(roots[*document.root_index]);
}

bool is_stray_yml(const DocumentIdentity& document) {
  if (!is_localisation_path(document.path) || document.in_folder("localisation", true)) return false;
  if (!document.root_index || !document.path.ends_with(document.relative_path)) return true;
  // A root opened inside a localisation folder holds localisation throughout.
  const std::string_view root =
      std::string_view(document.path).substr(0, document.path.size() - document.relative_path.size());
  std::size_t start = 0;
  while (start < root.size()) {
    std::size_t end = root.find('/', start);
    if (end == std::string_view::npos) end = root.size();
    if (equals_ignore_ascii_case(root.substr(start, end - start), "localisation")) return false;
    start = end + 1;
  }
  return true;
}

bool is_map_data_file(const DocumentIdentity& document, const MapConfig& map_config) {
  switch (choose_branch(document.uri, document.components(), map_config)) {
    case Branch::Localisation:
    case Branch::StrategicRegion:
    case Branch::Script:
      return false;
    default:
      return true;
  }
}

CodedSeverity syntax_finding_code(std::string_view message) {
  for (const CodedSeverity& known : kSyntaxCodes)
    if (message.starts_with(code_text(known.code))) return known;
  return CodedSeverity{DiagnosticCode::QMK001};
}

ScriptParse parse_and_cache_script(const ValidationContext& context, std::string_view uri, std::string_view text) {
  auto parsed = std::make_shared<const ParsedFile>(parse_script(text));
  std::vector<ParseError> errors = parsed->errors;
  context.parsed_scripts->insert(std::string(uri), ScriptParse{parsed, errors});
  return {std::move(parsed), std::move(errors)};
}

std::optional<ScriptParse> get_or_parse_in_context(const ValidationContext& context, std::string_view uri) {
  if (auto cached = context.parsed_scripts->get(uri)) return cached;
  auto stored = context.documents->get(uri);
  if (!stored) return std::nullopt;
  return parse_and_cache_script(context, uri, *stored);
}

std::vector<Diagnostic> validate_content(const ValidationContext& context, std::string_view uri,
                                         std::string_view text) {
  static const std::vector<std::string> kNoRoots;
  return validate_content(context, identify_document(uri, context.scan_roots ? *context.scan_roots : kNoRoots), text);
}

std::vector<Diagnostic> validate_content(const ValidationContext& context, const DocumentIdentity& document,
                                         std::string_view text) {
  std::vector<Diagnostic> diagnostics;
  const std::string_view uri = document.uri;
  const LineIndex line_index(text);
  static const std::vector<std::string> kNoRoots;
  const std::vector<std::string>& roots = context.scan_roots ? *context.scan_roots : kNoRoots;
  const std::vector<std::string_view> components = document.components();

  if (document.file_key && is_builtin_ignored(*document.file_key)) return diagnostics;

  if (uri.ends_with(".txt") && in_events_subfolder(components)) {
    push_diagnostic(diagnostics, make_diagnostic(line_range(0, 0, 0), DiagnosticCode::QMK3021,
                                                 std::string(kEventsSubfolderMessage)));
    return diagnostics;
  }

  if (is_prose_text(document, roots) || is_stray_yml(document)) return diagnostics;

  const bool styling = context.settings.styling_enabled;
  const std::string_view map_root = document.root_index && *document.root_index < roots.size()
                                        ? std::string_view(roots[*document.root_index])
                                    : roots.empty() ? std::string_view(".")
                                                    : std::string_view(roots.front());
  const MapConfig map_config = load_map_config(map_root);
  const SymbolIndex& index = *context.symbol_index;

  std::optional<ScriptParse> parse;
  const Branch branch = choose_branch(uri, components, map_config);
  switch (branch) {
    case Branch::Localisation:
      run_localisation_checks(context, uri, text, line_index, diagnostics);
      break;
    case Branch::SupplyNodes:
      check_after_bom(text, diagnostics, [&](std::string_view body) {
        check_supply_nodes(index, body, LineIndex(body), diagnostics);
      });
      break;
    case Branch::Railways:
      check_after_bom(text, diagnostics,
                      [&](std::string_view body) { check_railways(index, body, LineIndex(body), diagnostics); });
      break;
    case Branch::MapBuildings:
      check_after_bom(text, diagnostics,
                      [&](std::string_view body) { validate_map_buildings(index, body, diagnostics); });
      break;
    case Branch::UnitStacks:
      check_after_bom(text, diagnostics, [&](std::string_view body) { validate_unit_stacks(index, body, diagnostics); });
      break;
    case Branch::WeatherPositions:
      check_after_bom(text, diagnostics,
                      [&](std::string_view body) { validate_weather_positions(index, body, diagnostics); });
      break;
    case Branch::AdjacencyRules:
      check_after_bom(text, diagnostics, [&](std::string_view body) { validate_adjacency_rules(index, body, diagnostics); });
      break;
    case Branch::Adjacencies:
      check_after_bom(text, diagnostics, [&](std::string_view body) { validate_adjacencies(index, body, diagnostics); });
      break;
    case Branch::ProvinceDefinitions:
      check_after_bom(text, diagnostics,
                      [&](std::string_view body) { validate_province_definitions(index, body, diagnostics); });
      break;
    case Branch::OtherTable:
      break;
    case Branch::StrategicRegion:
    case Branch::Script:
      parse = script_parse_for(context, uri, text);
      context.stop.now();
      add_syntax_findings(*parse, uri, text, line_index, diagnostics);
      // The parse reads the text after a byte-order mark, as check_after_bom's body.
      if (branch == Branch::StrategicRegion)
        check_after_bom(text, diagnostics, [&](std::string_view) {
          validate_strategic_region_provinces(index, *parse->first, diagnostics);
        });
      context.stop.now();
      run_rules_on(context, *parse, text, line_index, styling, document, diagnostics);
      break;
  }

  context.stop.now();
  if (styling) run_styling(text, uri, parse ? &*parse->first : nullptr, line_index, diagnostics, context.stop);
  return diagnostics;
}

}  // namespace qmk
