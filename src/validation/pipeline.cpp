#include "validation/pipeline.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <cstdint>
#include <span>
#include <utility>

#include "backend.h"
#include "index/symbol_index.h"
#include "lsp/config.h"
#include "parser/parser.h"
#include "rules/rule_engine.h"
#include "scanner/ignore.h"
#include "utils/line_index.h"
#include "utils/map_config.h"
#include "utils/numbers.h"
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

// Where a document lies: its path (the URI text when it names no file) and
// that path's components below the scan root holding it (all of them when no
// root does).
struct FileLocation {
  std::optional<std::string> file_path;
  std::string path;
  const std::string* root = nullptr;
  std::vector<std::string_view> components;
};

std::vector<std::string_view> split_components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

FileLocation locate(std::string_view uri, std::span<const std::string> roots) {
  FileLocation where;
  where.file_path = uri_to_path(uri).path;
  where.path = to_forward_slashes(where.file_path ? std::string_view(*where.file_path) : uri);
  where.root = find_content_root(roots, where.path);
  std::string_view below = where.path;
  if (where.root) {
    // The root is a whole-component prefix of the path.
    std::string root = to_forward_slashes(*where.root);
    while (!root.empty() && root.back() == '/') root.pop_back();
    below.remove_prefix(std::min(root.size(), below.size()));
  }
  where.components = split_components(below);
  return where;
}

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

// Whitespace-separated tokens of a line.
std::vector<std::string_view> split_tokens(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  std::size_t start = std::string_view::npos;
  while (pos < line.size()) {
    const DecodedChar c = decode_utf8(line, pos);
    if (is_white_space(c.code_point)) {
      if (start != std::string_view::npos) out.push_back(line.substr(start, pos - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = pos;
    }
    pos += c.length;
  }
  if (start != std::string_view::npos) out.push_back(line.substr(start));
  return out;
}

void report_unknown_province(std::uint32_t line, std::uint32_t id, std::vector<Diagnostic>& diagnostics) {
  push_diagnostic(diagnostics, make_map_diagnostic(line_range(line, 0, kProvinceLineEndColumn),
                                                   DiagnosticSeverity::Warning,
                                                   "Unknown province ID: " + std::to_string(id)));
}

// supply_nodes.txt: the second token of each line is a province id.
void check_supply_nodes(const SymbolIndex& index, std::string_view text, std::vector<Diagnostic>& diagnostics) {
  std::uint32_t number = 0;
  LineReader reader(text);
  for (std::string_view line; reader.next(line); ++number) {
    const auto tokens = split_tokens(line);
    if (tokens.size() < 2) continue;
    const auto id = parse_u32(tokens[1]);
    if (!id || index.provinces.empty()) continue;
    if (!index.provinces.contains(*id)) report_unknown_province(number, *id, diagnostics);
  }
}

// railways.txt: level, count n, then n province ids.
void check_railways(const SymbolIndex& index, std::string_view text, std::vector<Diagnostic>& diagnostics) {
  std::uint32_t number = 0;
  LineReader reader(text);
  for (std::string_view line; reader.next(line); ++number) {
    const auto tokens = split_tokens(line);
    if (tokens.size() < 2) continue;
    const auto count = parse_u64(tokens[1]);
    if (!count) continue;
    const std::size_t last = *count >= tokens.size() ? tokens.size() - 1 : static_cast<std::size_t>(*count) + 1;
    for (std::size_t i = 2; i <= last; ++i) {
      const auto id = parse_u32(tokens[i]);
      if (!id || index.provinces.empty()) continue;
      if (!index.provinces.contains(*id)) report_unknown_province(number, *id, diagnostics);
    }
  }
}

struct SyntaxCode {
  std::string_view prefix;
  DiagnosticSeverity severity;
};

constexpr std::array<SyntaxCode, 5> kSyntaxCodes = {{
    {"QMK6000", DiagnosticSeverity::Information},
    {"QMK6001", DiagnosticSeverity::Information},
    {"QMK6002", DiagnosticSeverity::Warning},
    {"QMK6003", DiagnosticSeverity::Error},
    {"QMK6004", DiagnosticSeverity::Error},
}};

// Parse findings in parser order. The parse dropped the byte-order mark that
// `text` may start with; line 0 is moved back by it.
void add_syntax_findings(const ScriptParse& parse, std::string_view text, const LineIndex& line_index,
                         std::vector<Diagnostic>& diagnostics) {
  const std::uint32_t shift = parse.first && has_bom(text) && parse.first->text_view().size() + 3 == text.size() ? 3 : 0;
  for (const ParseError& error : parse.second) {
    std::string_view code = "QMK001";
    DiagnosticSeverity severity = DiagnosticSeverity::Error;
    for (const SyntaxCode& known : kSyntaxCodes) {
      if (std::string_view(error.message).starts_with(known.prefix)) {
        code = known.prefix;
        severity = known.severity;
        break;
      }
    }
    LineColRange range = error.range;
    if (range.start_line == 0) range.start_col += shift;
    if (range.end_line == 0) range.end_col += shift;
    push_diagnostic(diagnostics, make_diagnostic(line_index.to_lsp_range(range), severity, code, error.message.str()));
  }
}

// The rules over the parse of `text`. The tree's columns count from the end
// of a byte-order mark the parse dropped; only without one does the index of
// `text` fit it, else the index of the text after the mark is derived from it.
void run_rules_on(const ValidationContext& context, const ScriptParse& parse, std::string_view text,
                  const LineIndex& line_index, bool styling, std::string_view uri,
                  std::vector<Diagnostic>& diagnostics) {
  const std::string_view parsed = parse.first->text_view();
  if (parsed == text) {
    run_rules(context, *parse.first, line_index, diagnostics, styling, uri);
  } else if (has_bom(text) && parsed == text.substr(3)) {
    const LineIndex after_bom(line_index, text, 3);
    run_rules(context, *parse.first, after_bom, diagnostics, styling, uri);
  } else {
    run_rules(context, *parse.first, diagnostics, styling, uri);
  }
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

Branch choose_branch(std::string_view uri, const FileLocation& where, const MapConfig& map_config) {
  const auto& parts = where.components;
  if (uri.ends_with(".yml")) return Branch::Localisation;
  if (ends_with_components(parts, {"map", "supply_nodes.txt"})) return Branch::SupplyNodes;
  if (ends_with_components(parts, {"map", "railways.txt"})) return Branch::Railways;
  if (ends_with_components(parts, {"map", "buildings.txt"})) return Branch::MapBuildings;
  if (ends_with_components(parts, {"map", "unitstacks.txt"})) return Branch::UnitStacks;
  if (ends_with_components(parts, {"map", "weatherpositions.txt"})) return Branch::WeatherPositions;
  if (uri.ends_with("adjacency_rules.txt")) return Branch::AdjacencyRules;
  if (uri.ends_with(map_config.adjacencies)) return Branch::Adjacencies;
  if (uri.ends_with(map_config.definitions)) return Branch::ProvinceDefinitions;
  if (in_strategic_regions(parts) && uri.ends_with(".txt")) return Branch::StrategicRegion;
  if (uri.ends_with(".csv")) return Branch::OtherTable;
  return Branch::Script;
}

}  // namespace

ValidationContext snapshot_validation_context(const Backend& backend) {
  return ValidationContext{backend.symbol_index, backend.documents, backend.parsed_scripts,
                           backend.parsed_loc_files, backend.config, backend.scan_roots.load()};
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
  std::vector<Diagnostic> diagnostics;
  const LineIndex line_index(text);
  static const std::vector<std::string> kNoRoots;
  const std::vector<std::string>& roots = context.scan_roots ? *context.scan_roots : kNoRoots;
  const FileLocation where = locate(uri, roots);

  if (where.file_path && is_builtin_ignored(*where.file_path)) return diagnostics;

  if (uri.ends_with(".txt") && in_events_subfolder(where.components)) {
    push_diagnostic(diagnostics, make_diagnostic(line_range(0, 0, 0), DiagnosticSeverity::Error, "QMK3021",
                                                 std::string(kEventsSubfolderMessage)));
    return diagnostics;
  }

  const bool styling = context.config && context.config->styling_enabled.load(std::memory_order_relaxed) != 0;
  const std::string_view map_root = where.root ? std::string_view(*where.root)
                                    : roots.empty() ? std::string_view(".")
                                                    : std::string_view(roots.front());
  const MapConfig map_config = load_map_config(map_root);
  const SymbolIndex& index = *context.symbol_index;

  std::optional<ScriptParse> parse;
  const Branch branch = choose_branch(uri, where, map_config);
  switch (branch) {
    case Branch::Localisation:
      run_localisation_checks(context, uri, text, line_index, diagnostics);
      break;
    case Branch::SupplyNodes:
      check_supply_nodes(index, text, diagnostics);
      break;
    case Branch::Railways:
      check_railways(index, text, diagnostics);
      break;
    case Branch::MapBuildings:
      validate_map_buildings(index, text, diagnostics);
      break;
    case Branch::UnitStacks:
      validate_unit_stacks(index, text, diagnostics);
      break;
    case Branch::WeatherPositions:
      validate_weather_positions(index, text, diagnostics);
      break;
    case Branch::AdjacencyRules:
      validate_adjacency_rules(index, text, diagnostics);
      break;
    case Branch::Adjacencies:
      validate_adjacencies(index, text, diagnostics);
      break;
    case Branch::ProvinceDefinitions:
      validate_province_definitions(index, text, diagnostics);
      break;
    case Branch::OtherTable:
      break;
    case Branch::StrategicRegion:
    case Branch::Script:
      parse = script_parse_for(context, uri, text);
      add_syntax_findings(*parse, text, line_index, diagnostics);
      if (branch == Branch::StrategicRegion) validate_strategic_region_provinces(index, *parse->first, diagnostics);
      run_rules_on(context, *parse, text, line_index, styling, uri, diagnostics);
      break;
  }

  if (styling)
    check_styling(text, uri, parse ? &parse->first->items : nullptr, uri.ends_with(".yml"), line_index, diagnostics);
  return diagnostics;
}

}  // namespace qmk
