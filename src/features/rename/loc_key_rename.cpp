/*
 * Finds where renamed localisation keys are used, in localisation files and in scripts.
 * collect_loc_key_edits reads raw text line by line and yields finished edits in UTF-16 columns,
 * while script_text_key_sites sends a TextKeyWalk through a parse and yields sites in byte
 * columns. Both match keys exactly, case included, and cut a "$key|format$" reference at its bar
 * so that the format stays.
 */
#include "features/rename/loc_key_rename.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "features/hover/loc_patterns.h"
#include "parser/loc_parser.h"
#include "utils/line_index.h"
#include "utils/text_lines.h"

namespace qmk {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether `rest` (what follows a key) makes an entry: a colon, digits, blanks
// and the opening quote of its text.
bool entry_follows(std::string_view rest) {
  if (rest.empty() || rest.front() != ':') return false;
  // The digits may be missing but must touch the colon: `:0 "` and `: "` pass, `: 0 "` does not.
  std::size_t i = 1;
  while (i < rest.size() && is_digit(rest[i])) ++i;
  while (i < rest.size() && is_blank(rest[i])) ++i;
  return i < rest.size() && rest[i] == '"';
}

// Where an entry's text lies in `line` when the line starts one ("key:0 \"",
// from `start`): after the opening quote up to the last quote before a
// comment, as the game reads it; to the line's end when the text goes on
// over it. None for any other line.
std::optional<std::pair<std::size_t, std::size_t>> entry_text(std::string_view line, std::size_t start) {
  std::size_t key_end = start;
  while (key_end < line.size() && is_loc_key_char(line[key_end])) ++key_end;
  if (key_end == start || !entry_follows(line.substr(key_end))) return std::nullopt;
  // entry_follows has already seen this quote, with only the colon, digits and blanks before it,
  // so the search cannot fail.
  const std::size_t open = line.find('"', key_end);
  // Starts one past the opening quote, so looking at the byte before a found quote stays within
  // the line. A quote behind a backslash is stepped over.
  std::size_t close = open + 1;
  while ((close = line.find('"', close)) != std::string_view::npos && line[close - 1] == '\\') ++close;
  if (close == std::string_view::npos) return std::pair(open + 1, line.size());
  // Later unescaped quotes move the end on until a "#". In `"red #1" and "x" # "y"` the text ends
  // at the quote after x: the first "#" lies before the first closing quote and is never tested
  // here, the second one stops the loop.
  for (std::size_t i = close + 1; i < line.size() && line[i] != '#'; ++i)
    if (line[i] == '"' && line[i - 1] != '\\') close = i;
  return std::pair(open + 1, close);
}

// The key of `renames` that replaces `key`; none when `key` is not renamed.
const std::string* renamed_key(std::string_view key,
                               const std::vector<std::pair<std::string, std::string>>& renames) {
  // The first matching pair wins. The result points into `renames`, which must outlive its use.
  for (const auto& [from, to] : renames)
    if (!from.empty() && key == from) return &to;
  return nullptr;
}

struct TextKeyWalk {
  const ParsedFile& parse;
  TextKeyFile file;
  const std::vector<std::pair<std::string, std::string>>& renames;
  const std::vector<std::uint32_t>& line_starts;
  std::vector<TextKeySite>& out;

  std::pair<std::uint32_t, std::uint32_t> line_col(std::uint32_t offset) const {
    const auto after = std::upper_bound(line_starts.begin(), line_starts.end(), offset);
    const auto line = static_cast<std::uint32_t>(after - line_starts.begin() - 1);
    return {line, offset - line_starts[line]};
  }

  // "$key$" in a quoted value spanning `range`.
  void dollar_sites(const LineColRange& range) {
    const std::string_view text = parse.text_view();
    if (range.start_line >= line_starts.size() || range.end_line >= line_starts.size()) return;
    const std::uint32_t begin = line_starts[range.start_line] + range.start_col;
    const std::uint32_t end = line_starts[range.end_line] + range.end_col;
    // There must be room for both quotes, or the unsigned length of `inner` would wrap around.
    if (end > text.size() || end < begin + 2) return;
    const std::string_view inner = text.substr(begin + 1, end - begin - 2);
    if (inner.find('$') == std::string_view::npos) return;
    for (auto m = find_variable_reference(inner, 0); m; m = find_variable_reference(inner, m->end)) {
      const std::string_view group = m->group(inner);
      const std::string_view key = group.substr(0, group.find('|'));
      const std::string* to = renamed_key(key, renames);
      if (!to) continue;
      // Match offsets count from `inner`, one byte past the opening quote: with begin 20 and
      // group_start 5 the key starts at 26.
      const auto from = static_cast<std::uint32_t>(begin + 1 + m->group_start);
      const auto [line, col] = line_col(from);
      out.push_back(TextKeySite{LineColRange{line, col, line, static_cast<std::uint32_t>(col + key.size())}, *to});
    }
  }

  void visit(const NodeList& items) {
    for (const AstNode& item : items) {
      if (const auto* bare = item.bare_value()) {
        if (bare->value.quoted()) dollar_sites(bare->range);
        continue;
      }
      const auto* s = item.statement();
      if (!s) continue;
      if (const auto* block = s->value.block()) {
        visit(block->children);
        continue;
      }
      const bool quoted = s->value.quoted() != nullptr;
      if (!quoted && !s->value.scalar()) continue;
      const auto value = value_text(s->value, parse.text_view());
      const bool one_line = s->value_range.start_line == s->value_range.end_line;
      // The value must stay on one line because the key's range is worked out below from columns
      // alone.
      const bool reads_key = value && one_line && text_key_value(parse.key(*s), file) != TextKeyValue::None;
      // "idea_desc|my_idea": a text chosen by the key after the bar.
      const std::size_t bar = reads_key ? value->rfind('|') : std::string_view::npos;
      const std::string_view key = bar == std::string_view::npos ? std::string_view() : value->substr(bar + 1);
      // With a bar only the part after the last one is looked up, so "a|b|key" is tested as "key";
      // without one the whole value is.
      const std::string* to = reads_key ? renamed_key(bar == std::string_view::npos ? *value : key, renames) : nullptr;
      if (to) {
        LineColRange range = s->value_range;
        if (quoted) {
          ++range.start_col;
          --range.end_col;
        }
        // Counts back from the end, after the quotes are trimmed: `"idea_desc|my_idea"` at columns
        // 10 to 29 shrinks to 11 to 28, and the 7 bytes of the key give 21 to 28.
        if (bar != std::string_view::npos) range.start_col = range.end_col - static_cast<std::uint32_t>(key.size());
        out.push_back(TextKeySite{range, *to});
      } else if (quoted) {
        dollar_sites(s->value_range);
      }
    }
  }
};

}  // namespace

std::vector<TextKeySite> script_text_key_sites(const ParsedFile& parse, TextKeyFile file,
                                               const std::vector<std::pair<std::string, std::string>>& renames) {
  std::vector<TextKeySite> out;
  // A named local, because the walk keeps a reference to its line starts.
  const LineIndex lines(parse.text_view());
  TextKeyWalk{parse, file, renames, lines.line_starts(), out}.visit(parse.items);
  std::stable_sort(out.begin(), out.end(), [](const TextKeySite& a, const TextKeySite& b) {
    return std::pair(a.range.start_line, a.range.start_col) < std::pair(b.range.start_line, b.range.start_col);
  });
  return out;
}

std::vector<std::string> idea_localisation_keys(std::string_view idea) {
  return {std::string(idea), std::string(idea) + "_desc"};
}

std::vector<RenameEdit> collect_loc_key_edits(std::string_view text,
                                              const std::vector<std::pair<std::string, std::string>>& renames) {
  std::vector<RenameEdit> out;
  ProtocolLineReader reader(text);
  std::uint32_t number = 0;
  // The count goes up in the loop header, so the `continue`s below still count their line.
  for (std::string_view line; reader.next(line); ++number) {
    std::size_t start = 0;
    while (start < line.size() && is_blank(line[start])) ++start;
    std::vector<std::uint32_t> utf16;
    auto edit = [&](std::size_t from, std::size_t to, const std::string& new_text) {
      // The offset table is built at a line's first edit and shared by the rest; lines without a
      // match skip the work.
      if (utf16.empty()) utf16 = utf16_offsets(line);
      out.push_back(RenameEdit{Range{{number, utf16[from]}, {number, utf16[to]}}, new_text});
    };
    const std::string_view rest = line.substr(start);
    for (const auto& [from, to] : renames) {
      // Checking what follows keeps a key from matching a longer one: for "foo", the line
      // `foo_desc:0 "` fails at the "_". The key's edit comes before those in its text, which
      // keeps position order without a sort.
      if (from.empty() || !rest.starts_with(from) || !entry_follows(rest.substr(from.size()))) continue;
      edit(start, start + from.size(), to);
      break;
    }
    // "$key$" and "$key|format$" in the text name the key.
    if (line.find('$', start) == std::string_view::npos) continue;
    // The text is searched whether or not the line's own key was renamed.
    const auto value = entry_text(line, start);
    if (!value) continue;
    const std::string_view inner = line.substr(value->first, value->second - value->first);
    for (auto m = find_variable_reference(inner, 0); m; m = find_variable_reference(inner, m->end)) {
      const std::string_view group = m->group(inner);
      const std::string_view key = group.substr(0, group.find('|'));
      for (const auto& [from, to] : renames) {
        if (from.empty() || key != from) continue;
        // Adds the text's start to get back to line offsets: in `k:0 "see $a$"` the text starts at
        // 5 and the group at 5 within it, so the key is at 10.
        edit(value->first + m->group_start, value->first + m->group_start + key.size(), to);
        break;
      }
    }
  }
  return out;
}

}  // namespace qmk
