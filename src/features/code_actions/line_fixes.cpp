/*
 * Computes edits for the white space at the start and end of lines, in scripts and in localisation
 * text. Both passes read the text line by line, count lines from zero and leave alone a line end
 * or start that lies inside a quoted value, where white space is content. The indentation pass
 * first turns the tree, if there is one, into a map from line to depth; lines not in the map are
 * judged by the tabs and spaces they already have.
 */
#include "features/code_actions/line_fixes.h"

#include <algorithm>
#include <string>

#include "parser/quoted_lines.h"
#include "utils/text_lines.h"
#include "utils/unicode.h"

namespace qmk {
namespace {

std::uint32_t start_line(const AstNode& node) {
  if (const auto* s = node.statement()) return s->key_range().start_line;
  if (const auto* b = node.bare_value()) return b->range.start_line;
  return node.comment()->range.start_line;
}

}  // namespace

void collect_expected_depths(const NodeList& items, std::uint32_t depth, ExpectedDepths& depths) {
  for (const AstNode& node : items) {
    const std::uint32_t start = start_line(node);
    // The first entry for a line stays, so the outermost node that starts there decides: "a = { b
    // = 1" at top level keeps depth 0, not the 1 of its child.
    depths.try_emplace(start, depth);
    const AstValue* value = node.value();
    const NodeList* children = value ? value->children() : nullptr;
    if (!children) continue;
    collect_expected_depths(*children, depth + 1, depths);
    const LineColRange range = node.statement() ? node.statement()->value_range : node.bare_value()->range;
    // The closing line takes the depth of the node that opened the block. The children were
    // recorded first, so a line "} }" keeps the depth of the inner block.
    if (range.end_line != start) depths.try_emplace(range.end_line, depth);
  }
}

namespace {

bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }

// The line without its trailing spaces and tabs; with `any_white_space`, without
// all its trailing white space.
std::string_view trailing_kept(std::string_view line, bool any_white_space) {
  if (any_white_space) return trim_end_white_space(line);
  std::size_t end = line.size();
  while (end > 0 && is_space_or_tab(line[end - 1])) --end;
  return line.substr(0, end);
}

void trailing_edits(std::string_view text, const QuotedLines& quoted, bool any_white_space, FormattingEdits& edits) {
  LineReader lines(text);
  std::uint32_t number = 0;
  for (std::string_view line; lines.next(line); ++number) {
    // Only a line whose last byte is a space or tab is looked at, even when all trailing white
    // space is to go.
    if (line.empty() || !is_space_or_tab(line.back())) continue;
    if (quoted.ends_inside(number)) continue;
    // For "a = 1" followed by two spaces, 5 bytes are kept and the edit covers columns 5 to 7.
    const auto keep = static_cast<std::uint32_t>(trailing_kept(line, any_white_space).size());
    edits.push_back({{number, keep, number, static_cast<std::uint32_t>(line.size())}, ""});
  }
}

void indentation_edits(std::string_view text, const NodeList* tree, const QuotedLines& quoted,
                       FormattingEdits& edits) {
  ExpectedDepths depths;
  if (tree) collect_expected_depths(*tree, 0, depths);
  LineReader lines(text);
  std::uint32_t number = 0;
  for (std::string_view line; lines.next(line); ++number) {
    const std::string_view rest = trim_start_white_space(line);
    // Lines of white space alone have no indentation to set and get no edit here.
    if (rest.empty() || quoted.starts_inside(number)) continue;
    const std::string_view lead = line.substr(0, line.size() - rest.size());
    // Other white space is read by the parsers; a lead holding it is left.
    if (lead.find_first_not_of(" \t") != std::string_view::npos) continue;
    const LineColRange range{number, 0, number, static_cast<std::uint32_t>(lead.size())};
    if (const auto it = depths.find(number); it != depths.end()) {
      const std::uint32_t tabs = it->second;
      // The length alone is not enough: two spaces at depth 2 have the right size but still have
      // to become two tabs.
      if (lead.size() != tabs || lead.find_first_not_of('\t') != std::string_view::npos)
        edits.push_back({range, std::string(tabs, '\t')});
      continue;
    }
    if (lead.find(' ') == std::string_view::npos) continue;
    // Without a known depth, a lead that starts with a space becomes a single tab, however wide it
    // was.
    if (!lead.starts_with('\t')) {
      edits.push_back({range, "\t"});
      continue;
    }
    // In a script, tabs mixed with spaces keep their tabs.
    if (!tree) continue;
    // The spaces are dropped and the tabs counted, so a tab, two spaces and a tab become two tabs.
    edits.push_back({range, std::string(static_cast<std::size_t>(std::count(lead.begin(), lead.end(), '\t')), '\t')});
  }
}

}  // namespace

void fix_trailing_whitespace(std::string_view text, const NodeList* tree, FormattingEdits& edits) {
  trailing_edits(text, tree ? collect_quoted_lines(*tree) : QuotedLines(), false, edits);
}

void fix_indentation(std::string_view text, const NodeList* tree, FormattingEdits& edits) {
  indentation_edits(text, tree, tree ? collect_quoted_lines(*tree) : QuotedLines(), edits);
}

void fix_localisation_trailing_whitespace(std::string_view text, FormattingEdits& edits) {
  // The localisation reader ignores any white space that ends a line.
  trailing_edits(text, loc_value_lines(text), true, edits);
}

void fix_localisation_indentation(std::string_view text, FormattingEdits& edits) {
  // Without a tree no depth is known, so a lead that starts with a space becomes one tab and one
  // that starts with a tab stays.
  indentation_edits(text, nullptr, loc_value_lines(text), edits);
}

}  // namespace qmk
