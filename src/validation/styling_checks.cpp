#include "validation/styling_checks.h"

#include <string>

#include <fmt/format.h>

#include "parser/ast.h"
#include "utils/line_index.h"
#include "utils/text_lines.h"
#include "utils/unicode.h"
#include "validation/diagnostics.h"

namespace qmk {
namespace {

constexpr std::string_view kEofMessage = "File should end with an empty newline.";
constexpr std::string_view kTrailingMessage = "Trailing whitespace detected.";
constexpr std::string_view kSpacesMessage = "Spaces used in indentation. Please use tabs.";
constexpr std::string_view kLocIndentMessage = "Localization entries must start with at least one tab.";
constexpr std::string_view kAssignmentMessage =
    "Assignment operator should be surrounded by exactly one space on each side (e.g., 'key = value').";
constexpr std::string_view kPaddingMessage =
    "Single-line block should have exactly one space padding inside curly braces.";
constexpr std::string_view kAroundMessage = "Single-line block should have exactly one space around curly braces.";
constexpr std::string_view kEmptyBlockMessage = "Empty single-line block should be '{}' without spaces.";

constexpr std::size_t kBomLength = 3;

Diagnostic styling(const Range& range, std::string_view code, std::string_view message) {
  return make_diagnostic(range, DiagnosticSeverity::Information, code, std::string(message));
}

Range one_line_range(const LineIndex& line_index, std::uint32_t line, std::uint32_t start, std::uint32_t end) {
  return line_index.to_lsp_range(LineColRange{line, start, line, end});
}

// A range of the parsed text moved onto the validated text.
LineColRange on_text(LineColRange range, const StylingLines& lines) {
  if (range.start_line == 0) range.start_col += lines.first_line_shift;
  if (range.end_line == 0) range.end_col += lines.first_line_shift;
  return range;
}

std::uint32_t node_line(const AstNode& node) {
  if (const auto* s = node.statement()) return s->key_range.start_line;
  if (const auto* b = node.bare_value()) return b->range.start_line;
  return node.comment()->range.start_line;
}

bool all_white_space(std::string_view text) { return trim_white_space(text).empty(); }

// The line without its leading white space; tabs and spaces are taken without decoding.
std::string_view trim_leading_white_space(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == '\t' || line[i] == ' ')) ++i;
  if (i < line.size() && (static_cast<unsigned char>(line[i]) >= 0x80 || (line[i] >= '\n' && line[i] <= '\r')))
    return trim_start_white_space(line.substr(i));
  return line.substr(i);
}

void check_assignment_spacing(const AstNode::Statement& s, const StylingLines& lines, const LineIndex& line_index,
                              std::vector<Diagnostic>& diagnostics) {
  const LineColRange key = on_text(s.key_range, lines);
  const LineColRange op = on_text(s.op_range, lines);
  const LineColRange value = on_text(s.value_range, lines);
  const std::uint32_t line = key.end_line;
  if (op.start_line != line || value.start_line != line) return;
  if (op.start_col == key.end_col + 1 && value.start_col == op.end_col + 1) return;
  if (line >= lines.lines.size()) return;
  if (key.end_col > value.start_col) return;
  if (value.start_col > lines.lines[line].size()) return;
  push_diagnostic(diagnostics, styling(one_line_range(line_index, line, key.end_col, value.start_col),
                                       "styling_assignment_space", kAssignmentMessage));
}

// The block children of a value, or null.
const NodeList* block_children(const AstValue& value) {
  if (const auto* b = value.block()) return &b->children;
  if (const auto* t = value.tagged_block()) return &t->children;
  return nullptr;
}

void walk_children(const AstValue& value, const LineColRange& value_range, std::uint32_t line,
                   const StylingLines& lines, const LineIndex& line_index, std::vector<Diagnostic>& diagnostics,
                   ExpectedDepthMap& expected, std::uint32_t depth) {
  const NodeList* children = block_children(value);
  if (!children) return;
  walk_styling(*children, lines, line_index, diagnostics, expected, depth + 1);
  // The closing brace's line belongs to the enclosing depth.
  if (value_range.end_line != line) expected.try_emplace(value_range.end_line, depth);
}

}  // namespace

void check_brace_spacing(const LineColRange& tree_range, const AstValue& value, const StylingLines& lines,
                         const LineIndex& line_index, std::vector<Diagnostic>& diagnostics) {
  const auto* tagged = value.tagged_block();
  if (!value.block() && !tagged) return;
  const LineColRange range = on_text(tree_range, lines);
  const std::uint32_t line = range.start_line;
  if (range.end_line != line || line >= lines.lines.size()) return;
  const std::string_view text = lines.lines[line];
  if (range.start_col >= range.end_col || range.end_col > text.size()) return;
  const std::string_view s = text.substr(range.start_col, range.end_col - range.start_col);
  const std::size_t brace = s.find('{');
  if (brace == std::string_view::npos) return;
  const std::string_view b = s.substr(brace);

  bool tag_spacing_ok = true;
  if (tagged) {
    const std::uint64_t tag_length = tagged->tag_end - tagged->tag_start;
    const std::uint64_t tag_end_col = range.start_col + tag_length;
    const std::uint64_t brace_col = range.start_col + brace;
    tag_spacing_ok = brace_col == tag_end_col + 1 && tag_end_col < text.size() && text[tag_end_col] == ' ';
  }
  const std::string_view message = tag_spacing_ok ? kPaddingMessage : kAroundMessage;

  std::string_view report;
  const std::size_t first_length = 1;  // "{"
  const std::size_t last_length = b.size() > first_length ? decode_utf8_before(b, b.size()).length : 0;
  if (b.size() == first_length) {
    if (!tag_spacing_ok) report = message;
  } else {
    const std::string_view inner = b.substr(first_length, b.size() - first_length - last_length);
    if (!all_white_space(inner)) {
      if (!b.starts_with("{ ") || !b.ends_with(" }"))
        report = message;
      else if (b.starts_with("{  ") || b.ends_with("  }") || !tag_spacing_ok)
        report = message;
    } else if (b == "{}") {
      if (!tag_spacing_ok) report = message;
    } else {
      report = kEmptyBlockMessage;
    }
  }
  if (!report.empty())
    push_diagnostic(diagnostics, styling(line_index.to_lsp_range(range), "styling_brace_space", report));
}

void walk_styling(const NodeList& nodes, const StylingLines& lines, const LineIndex& line_index,
                  std::vector<Diagnostic>& diagnostics, ExpectedDepthMap& expected, std::uint32_t depth) {
  for (const auto& node : nodes) {
    const std::uint32_t line = node_line(node);
    expected.try_emplace(line, depth);
    if (const auto* s = node.statement()) {
      check_assignment_spacing(*s, lines, line_index, diagnostics);
      check_brace_spacing(s->value_range, s->value, lines, line_index, diagnostics);
      walk_children(s->value, s->value_range, line, lines, line_index, diagnostics, expected, depth);
    } else if (const auto* b = node.bare_value()) {
      check_brace_spacing(b->range, b->value, lines, line_index, diagnostics);
      walk_children(b->value, b->range, line, lines, line_index, diagnostics, expected, depth);
    }
  }
}

namespace {

// Entry indentation of localisation lines: at least one leading tab.
void check_loc_indent(std::string_view leading, std::string_view trimmed, std::uint32_t line,
                      const LineIndex& line_index, std::vector<Diagnostic>& diagnostics) {
  if (trimmed.starts_with("l_") && trimmed.find(':') != std::string_view::npos) return;
  if (trimmed.starts_with("#")) return;
  if (leading.empty() || leading.front() == '\t') return;
  push_diagnostic(diagnostics,
                  styling(one_line_range(line_index, line, 0, static_cast<std::uint32_t>(leading.size())),
                          "styling_indent", kLocIndentMessage));
}

}  // namespace

void check_styling(std::string_view text, std::string_view uri, const NodeList* tree, bool is_yml,
                   std::vector<Diagnostic>& diagnostics) {
  check_styling(text, uri, tree, is_yml, LineIndex(text), diagnostics);
}

void check_styling(std::string_view text, std::string_view uri, const NodeList* tree, bool is_yml,
                   const LineIndex& line_index, std::vector<Diagnostic>& diagnostics) {
  StylingLines lines{split_lines(text), has_bom(text) ? static_cast<std::uint32_t>(kBomLength) : 0};

  if (!text.empty() && text.back() != '\n' && !uri.ends_with("map/buildings.txt")) {
    const auto last = static_cast<std::uint32_t>(lines.lines.size() - 1);
    const auto column = static_cast<std::uint32_t>(lines.lines[last].size());
    push_diagnostic(diagnostics,
                    styling(one_line_range(line_index, last, column, column), "styling_eof_newline", kEofMessage));
  }

  ExpectedDepthMap expected(lines.lines.size());
  if (tree) walk_styling(*tree, lines, line_index, diagnostics, expected, 0);
  if (uri.ends_with(".csv")) return;

  for (std::uint32_t number = 0; number < lines.lines.size(); ++number) {
    const std::string_view line = lines.lines[number];
    if (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
      const auto kept = static_cast<std::uint32_t>(trim_end_white_space(line).size());
      push_diagnostic(diagnostics,
                      styling(one_line_range(line_index, number, kept, static_cast<std::uint32_t>(line.size())),
                              "styling_trailing", kTrailingMessage));
    }
    const std::string_view trimmed = trim_leading_white_space(line);
    if (trimmed.empty()) continue;
    const std::string_view leading = line.substr(0, line.size() - trimmed.size());
    if (is_yml) {
      check_loc_indent(leading, trimmed, number, line_index, diagnostics);
      continue;
    }
    const auto width = static_cast<std::uint32_t>(leading.size());
    if (const auto depth = expected.find(number)) {
      const std::uint32_t n = *depth;
      if (leading.size() == n && leading.find_first_not_of('\t') == std::string_view::npos) continue;
      Diagnostic d = styling(one_line_range(line_index, number, 0, width), "styling_indent",
                             fmt::format("Inconsistent indentation. Expected {} tab(s).", n));
      d.data = expected_tabs_data(n);
      push_diagnostic(diagnostics, std::move(d));
    } else if (leading.find(' ') != std::string_view::npos) {
      push_diagnostic(diagnostics, styling(one_line_range(line_index, number, 0, width), "styling_indent",
                                           kSpacesMessage));
    }
  }
}

}  // namespace qmk
