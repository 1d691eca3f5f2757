/*
 * Finds layout faults in a text and reports them as diagnostics: a missing final newline, trailing
 * white space, wrong indentation, and bad spacing around assignments and braces. Findings are
 * first gathered as small byte-column records in one list and become protocol diagnostics at the
 * end. When there is a tree, a recursive walk over it adds the spacing findings and also fills two
 * tables: the expected depth of lines, and the lines touched by quoted text. The pass over the
 * lines reads both tables, so the walk must be finished before it starts.
 */
#include "validation/styling_checks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "parser/ast.h"
#include "parser/quoted_lines.h"
#include "utils/line_col_range.h"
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

// The numeric values index kKindTexts, so a new kind needs its row at the same position there.
enum class Kind : std::uint8_t {
  Eof,
  Trailing,
  Spaces,
  LocIndent,
  Inconsistent,
  Assignment,
  BracePadding,
  BraceAround,
  BraceEmpty,
};

struct KindText {
  FixedSeverityCode code;
  std::string_view message;  // empty for Inconsistent, which names the expected depth
};

// Rows follow the order of Kind. Three kinds share the indentation code and three the brace code,
// so the message is what tells those apart.
constexpr std::array<KindText, 9> kKindTexts = {{
    {DiagnosticCode::styling_eof_newline, kEofMessage},
    {DiagnosticCode::styling_trailing, kTrailingMessage},
    {DiagnosticCode::styling_indent, kSpacesMessage},
    {DiagnosticCode::styling_indent, kLocIndentMessage},
    {DiagnosticCode::styling_indent, {}},
    {DiagnosticCode::styling_assignment_space, kAssignmentMessage},
    {DiagnosticCode::styling_brace_space, kPaddingMessage},
    {DiagnosticCode::styling_brace_space, kAroundMessage},
    {DiagnosticCode::styling_brace_space, kEmptyBlockMessage},
}};

// One finding on one line, byte columns of the validated text; turned into a
// Diagnostic once all are known.
struct Styled {
  std::uint32_t line;
  // Half-open: `end` is one past the last byte, and equal columns mark a bare position, as in the
  // end-of-file finding.
  std::uint32_t start;
  std::uint32_t end;
  Kind kind;
  // Expected depth, set for Inconsistent; the other kinds leave it at zero.
  std::uint32_t tabs = 0;
};

// The lines of the text by the rule of split_lines, read off the line index.
class Lines {
 public:
  Lines(std::string_view text, const LineIndex& line_index) : text_(text) {
    if (line_index.text_len() == text.size()) {
      starts_ = line_index.line_starts();
      // A text ending in a line feed has one start past its last line, which is not counted:
      // "a\nb\n" has starts 0, 2, 4 and two lines, "a\nb" has starts 0, 2 and two lines as well.
      count_ = text.empty() ? 0 : starts_.size() - (text.back() == '\n' ? 1 : 0);
    } else {
      // Past what the index covers; split the text itself.
      split_ = split_lines(text);
      count_ = split_.size();
    }
  }

  std::size_t size() const { return count_; }

  std::string_view operator[](std::size_t k) const {
    // A filled split_ marks a text the index does not cover. `k` must be below size(); it is not
    // checked here.
    if (!split_.empty()) return split_[k];
    return from_starts(k);
  }

  // Calls `fn(number, line)` for every line in order.
  template <class Fn>
  void for_each(Fn&& fn) const {
    if (!split_.empty()) {
      for (std::size_t k = 0; k < count_; ++k) fn(static_cast<std::uint32_t>(k), split_[k]);
      return;
    }
    // Lines ended by a line feed, then the last one when it has none.
    const std::size_t ended = std::min(count_, starts_.size() - 1);
    for (std::size_t k = 0; k < ended; ++k) {
      const std::size_t begin = starts_[k];
      // The next start minus one is the line feed itself, so it drops out, and a "\r" before it
      // goes too. The test against `begin` keeps an empty line from looking at a byte of the line
      // before.
      std::size_t end = starts_[k + 1] - 1;
      if (end > begin && text_[end - 1] == '\r') --end;
      fn(static_cast<std::uint32_t>(k), std::string_view(text_.data() + begin, end - begin));
    }
    // No line feed ends this line, so a closing "\r" stays part of it.
    if (ended < count_) fn(static_cast<std::uint32_t>(ended), text_.substr(starts_[ended]));
  }

 private:
  // Must cut a line exactly as for_each does: columns found on lines from there are later checked
  // against the lines returned here.
  std::string_view from_starts(std::size_t k) const {
    const std::size_t begin = starts_[k];
    if (k + 1 >= starts_.size()) return text_.substr(begin);
    std::size_t end = starts_[k + 1] - 1;
    if (end > begin && text_[end - 1] == '\r') --end;
    return {text_.data() + begin, end - begin};
  }

  std::string_view text_;
  // Borrowed from the LineIndex, which must outlive this object, as must the text.
  std::span<const std::uint32_t> starts_;
  std::vector<std::string_view> split_;
  std::size_t count_ = 0;
};

// Line number -> expected number of leading tabs; the first node met on a line decides.
class ExpectedDepthMap {
 public:
  // With zero lines nothing is stored and find answers kUnset for whatever number it gets, which
  // is how a text without a tree goes without a depth check.
  explicit ExpectedDepthMap(std::size_t lines) : depths_(lines, kUnset) {}
  void try_emplace(std::uint32_t line, std::uint32_t depth) {
    if (line < depths_.size() && depths_[line] == kUnset) depths_[line] = depth;
  }
  // kUnset when no node starts the line.
  std::uint32_t find(std::uint32_t line) const { return line < depths_.size() ? depths_[line] : kUnset; }

  static constexpr std::uint32_t kUnset = 0xFFFFFFFF;

 private:
  std::vector<std::uint32_t> depths_;
};

// ASCII is settled byte by byte; the first byte from 0x80 up hands the whole text to the decoding
// trim, since white space can also be a multi-byte character. An empty text counts as white space.
bool all_white_space(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return trim_white_space(text).empty();
    if (c != ' ' && (c < '\t' || c > '\r')) return false;
  }
  return true;
}

// '!' to DEL: neither white space nor part of a multi-byte character.
bool is_printable_ascii(char c) { return static_cast<unsigned char>(c - '!') < 0x5F; }

// Number of tabs the line starts with.
std::uint32_t leading_tabs(std::string_view line) {
  std::size_t n = 0;
  constexpr std::uint64_t kTabs = 0x0909090909090909ULL;
  while (n + 8 <= line.size()) {
    std::uint64_t w;
    // Copied because the address need not be aligned for a 64-bit read.
    std::memcpy(&w, line.data() + n, 8);
    // Tab bytes become zero, so the lowest set bit lies in the first other byte. For "\t\tabcdef"
    // the count of trailing zero bits is 19, and 19 / 8 gives 2 tabs. This needs the first byte in
    // memory to be the lowest of the word, as on a little-endian machine.
    const std::uint64_t other = w ^ kTabs;
    if (other != 0) return static_cast<std::uint32_t>(n + static_cast<std::size_t>(std::countr_zero(other)) / 8);
    n += 8;
  }
  while (n < line.size() && line[n] == '\t') ++n;
  return static_cast<std::uint32_t>(n);
}

// The line without its trailing white space; tabs and spaces are taken without decoding.
std::string_view trim_trailing_white_space(std::string_view line) {
  std::size_t end = line.size();
  while (end > 0 && (line[end - 1] == '\t' || line[end - 1] == ' ')) --end;
  // The last byte left may be a control character or the end of a multi-byte one, where white
  // space cannot be ruled out without decoding.
  if (end > 0 && !is_printable_ascii(line[end - 1])) return trim_end_white_space(line.substr(0, end));
  return line.substr(0, end);
}

// The line without its leading white space; tabs and spaces are taken without decoding.
std::string_view trim_leading_white_space(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == '\t' || line[i] == ' ')) ++i;
  // Bytes from 0x80 up and line feed to carriage return may still be white space; before a
  // printable character the cut is already right.
  if (i < line.size() && (static_cast<unsigned char>(line[i]) >= 0x80 || (line[i] >= '\n' && line[i] <= '\r')))
    return trim_start_white_space(line.substr(i));
  return line.substr(i);
}

// Assignment and brace spacing of the tree, and the expected depth of every line a node starts.
class TreeWalk {
 public:
  TreeWalk(const Lines& lines, std::uint32_t first_line_shift, std::vector<Styled>& found,
           ExpectedDepthMap& expected, QuotedLines& quoted)
      : lines_(lines), shift_(first_line_shift), found_(found), expected_(expected), quoted_(quoted) {}

  // `depth` is the number of tabs expected before these nodes: zero at the top level, one more for
  // each enclosing block. This method and block() call each other down the tree.
  void walk(const NodeList& nodes, std::uint32_t depth) {
    for (const auto& node : nodes) {
      if (const auto* s = node.statement()) {
        const std::uint32_t line = s->key_range().start_line;
        // Stored before the children are walked, so in `a = { b = 1 }` the line keeps the depth of
        // `a` and `b` does not change it.
        expected_.try_emplace(line, depth);
        if (s->key_lines > 0) quoted_.add(s->key_range());
        assignment_spacing(*s);
        if (s->value.quoted()) quoted_.add(s->value_range);
        block(s->value, s->value_range, line, depth);
      } else if (const auto* b = node.bare_value()) {
        const std::uint32_t line = b->range.start_line;
        expected_.try_emplace(line, depth);
        if (b->value.quoted()) quoted_.add(b->range);
        block(b->value, b->range, line, depth);
      } else {
        expected_.try_emplace(node.comment()->range.start_line, depth);
      }
    }
  }

 private:
  // A range of the parsed text moved onto the validated text.
  LineColRange on_text(LineColRange range) const {
    if (range.start_line == 0) range.start_col += shift_;
    if (range.end_line == 0) range.end_col += shift_;
    return range;
  }

  void assignment_spacing(const AstNode::Statement& s) {
    // On one line the spacing does not depend on the line-0 shift.
    const std::uint32_t on = s.key_range().end_line;
    const LineColRange op_range = s.op_range();
    // For `a = b` the key ends at 1, the operator covers 2 to 3 and the value starts at 4, so both
    // gaps are one wide and the lines need not be read.
    if (op_range.start_line == on && op_range.end_line == on && s.value_range.start_line == on &&
        op_range.start_col == s.key_range().end_col + 1 && s.value_range.start_col == op_range.end_col + 1)
      return;
    const LineColRange key = on_text(s.key_range());
    const LineColRange op = on_text(op_range);
    const LineColRange value = on_text(s.value_range);
    const std::uint32_t line = key.end_line;
    // An operator or value on another line than the end of the key is not judged.
    if (op.start_line != line || value.start_line != line) return;
    if (op.start_col == key.end_col + 1 && value.start_col == op.end_col + 1) return;
    if (line >= lines_.size()) return;
    // The range is joined from separate tree ranges; these two tests keep it in order and inside
    // the line.
    if (key.end_col > value.start_col) return;
    if (value.start_col > lines_[line].size()) return;
    // Covers the operator and the gaps beside it: columns 1 to 2 for `a=b`.
    found_.push_back({line, key.end_col, value.start_col, Kind::Assignment});
  }

  // At most one finding for a single-line block value.
  void brace_spacing(const LineColRange& tree_range, const AstTaggedBlock* tagged) {
    const LineColRange range = on_text(tree_range);
    const std::uint32_t line = range.start_line;
    // A block over several lines has no padding to judge; its lines are left to the depth check.
    if (range.end_line != line || line >= lines_.size()) return;
    const std::string_view text = lines_[line];
    if (range.start_col >= range.end_col || range.end_col > text.size()) return;
    const std::string_view s = text.substr(range.start_col, range.end_col - range.start_col);
    // With a tag the range begins at the tag, so the brace has to be searched for.
    const std::size_t brace = s.find('{');
    if (brace == std::string_view::npos) return;
    const std::string_view b = s.substr(brace);

    bool tag_spacing_ok = true;
    if (tagged) {
      // In `rgb { 1 }` the tag is 3 long and the brace stands at offset 4, one past the tag's end.
      // In `rgb{ 1 }` it stands at 3, so the finding becomes BraceAround.
      const std::uint64_t tag_length = tagged->tag_end - tagged->tag_start;
      const std::uint64_t tag_end_col = range.start_col + tag_length;
      const std::uint64_t brace_col = range.start_col + brace;
      tag_spacing_ok = brace_col == tag_end_col + 1 && tag_end_col < text.size() && text[tag_end_col] == ' ';
    }
    const Kind message = tag_spacing_ok ? Kind::BracePadding : Kind::BraceAround;

    bool report = false;
    Kind kind = message;
    const std::size_t first_length = 1;  // "{"
    // Measured by decoding, so that a value not ending in "}" is still cut between whole
    // characters.
    const std::size_t last_length = b.size() > first_length ? decode_utf8_before(b, b.size()).length : 0;
    if (b.size() == first_length) {
      report = !tag_spacing_ok;
    } else {
      const std::string_view inner = b.substr(first_length, b.size() - first_length - last_length);
      if (!all_white_space(inner)) {
        // "{ a }" passes, "{a }" and "{  a }" do not. A wrong gap after the tag is reported even
        // when the padding inside is right.
        report = !b.starts_with("{ ") || !b.ends_with(" }") || b.starts_with("{  ") || b.ends_with("  }") ||
                 !tag_spacing_ok;
      } else if (b == "{}") {
        report = !tag_spacing_ok;
      } else {
        report = true;
        // White space alone between the braces, as in "{ }", takes this message whatever the gap
        // after the tag.
        kind = Kind::BraceEmpty;
      }
    }
    if (report) found_.push_back({line, range.start_col, range.end_col, kind});
  }

  // Brace spacing and children of a block value; the closing brace's line belongs to the enclosing depth.
  void block(const AstValue& value, const LineColRange& value_range, std::uint32_t line, std::uint32_t depth) {
    const NodeList* nodes;
    const AstTaggedBlock* tagged = nullptr;
    if (const auto* b = value.block()) {
      nodes = &b->children;
    } else if ((tagged = value.tagged_block())) {
      nodes = &tagged->children;
    } else {
      return;
    }
    brace_spacing(value_range, tagged);
    walk(*nodes, depth + 1);
    // Comes after the children because the first entry of a line wins. With `a = {` on one line
    // and `b = 1 }` on the next, the second line keeps depth 1 from `b`; a brace on a line of its
    // own gets the depth of `a`.
    if (value_range.end_line != line) expected_.try_emplace(value_range.end_line, depth);
  }

  const Lines& lines_;
  std::uint32_t shift_;
  std::vector<Styled>& found_;
  ExpectedDepthMap& expected_;
  QuotedLines& quoted_;
};

// Entry indentation of localisation lines: at least one leading tab.
bool bad_loc_indent(std::string_view leading, std::string_view trimmed) {
  // Language headers such as `l_english:` may stand at whatever indentation, and so may comments.
  if (trimmed.starts_with("l_") && trimmed.find(':') != std::string_view::npos) return false;
  if (trimmed.starts_with("#")) return false;
  // The first character decides: a tab followed by spaces passes, a space followed by a tab is
  // reported. An empty `leading` gives no finding.
  return !leading.empty() && leading.front() != '\t';
}

// Message and quick-fix data of an indentation finding that names the expected depth;
// those of the usual depths are made once.
struct DepthFinding {
  std::string message;
  Json data;
};

DepthFinding make_depth_finding(std::uint32_t tabs) {
  return {fmt::format("Inconsistent indentation. Expected {} tab(s).", tabs), expected_tabs_data(tabs)};
}

void set_depth_finding(Diagnostic& d, std::uint32_t tabs) {
  constexpr std::uint32_t kMade = 32;
  // Initialisation of a local static is thread-safe, so validations on several pool threads can
  // share this table; it is read and not changed afterwards. It covers depths 0 to 31.
  static const std::array<DepthFinding, kMade> made = [] {
    std::array<DepthFinding, kMade> out;
    for (std::uint32_t n = 0; n < kMade; ++n) out[n] = make_depth_finding(n);
    return out;
  }();
  if (tabs < kMade) {
    d.message = made[tabs].message;
    d.data = made[tabs].data;
  } else {
    // A deeper finding is built for this one diagnostic, so its parts can be moved instead of
    // copied.
    DepthFinding f = make_depth_finding(tabs);
    d.message = std::move(f.message);
    d.data = std::move(f.data);
  }
}

// Protocol range of a finding. On an ASCII line byte columns are UTF-16
// columns, and the line is the protocol's unless some line ends in a lone "\r".
Range finding_range(const Styled& f, const Lines& lines, const LineIndex& line_index) {
  if (f.start <= f.end && f.end <= lines[f.line].size() && !line_index.has_lone_cr() && line_index.is_ascii_line(f.line))
    return Range{Position{f.line, f.start}, Position{f.line, f.end}};
  // Converts by decoding: after "é", two bytes in UTF-8, byte column 2 is UTF-16 column 1.
  return line_index.to_lsp_range(LineColRange{f.line, f.start, f.line, f.end});
}

void append_all(const std::vector<Styled>& found, const Lines& lines, const LineIndex& line_index,
                std::vector<Diagnostic>& diagnostics, const StopCheck& stop) {
  const std::size_t needed = diagnostics.size() + found.size();
  // At least doubling the capacity keeps repeated calls on the same vector from growing it to an
  // exact fit each time.
  if (needed > diagnostics.capacity()) diagnostics.reserve(std::max(needed, 2 * diagnostics.capacity()));
  for (const Styled& f : found) {
    // When this throws, the findings converted so far are already in `diagnostics`.
    stop.poll();
    const KindText& text = kKindTexts[static_cast<std::size_t>(f.kind)];
    Diagnostic& d = diagnostics.emplace_back();
    d.range = finding_range(f, lines, line_index);
    d.severity = text.code.severity();
    d.code.emplace(code_text(text.code.code));
    d.source.emplace(kDiagnosticSource);
    if (f.kind == Kind::Inconsistent) {
      set_depth_finding(d, f.tabs);
    } else {
      d.message.assign(text.message);
    }
  }
}

}  // namespace

void check_styling(std::string_view text, std::string_view uri, const NodeList* tree, bool is_yml,
                   std::vector<Diagnostic>& diagnostics) {
  // The temporary index lives until the call returns, which is long enough for the Lines that
  // borrows from it.
  check_styling(text, uri, tree, is_yml, LineIndex(text), diagnostics);
}

void check_styling(std::string_view text, std::string_view uri, const NodeList* tree, bool is_yml,
                   const LineIndex& line_index, std::vector<Diagnostic>& diagnostics, const StopCheck& stop) {
  const Lines lines(text, line_index);
  const std::size_t count = lines.size();
  std::vector<Styled> found;

  if (!text.empty() && text.back() != '\n' && !uri.ends_with("map/buildings.txt")) {
    // The text is not empty here, so there is at least one line and the subtraction cannot wrap.
    const auto last = static_cast<std::uint32_t>(count - 1);
    const auto column = static_cast<std::uint32_t>(lines[last].size());
    found.push_back({last, column, column, Kind::Eof});
  }

  // Without a tree no line has an expected depth, and indentation is then judged only for spaces.
  ExpectedDepthMap expected(tree ? count : 0);
  QuotedLines quoted;
  if (tree) {
    TreeWalk walk(lines, has_bom(text) ? static_cast<std::uint32_t>(kBomLength) : 0, found, expected, quoted);
    walk.walk(*tree, 0);
  } else if (is_yml) {
    quoted = loc_value_lines(text);
  }
  // The walk itself does not poll, so a stop requested during it is noticed here.
  stop.now();
  // Findings on single lines are not made for these; the end-of-file and tree findings still go
  // out.
  if (uri.ends_with(".csv")) {
    append_all(found, lines, line_index, diagnostics, stop);
    return;
  }

  lines.for_each([&](std::uint32_t number, std::string_view line) __attribute__((always_inline)) {
    stop.poll();
    if (line.empty()) return;
    const auto size = static_cast<std::uint32_t>(line.size());
    // White space inside quoted text belongs to the text.
    if ((line.back() == ' ' || line.back() == '\t') && (quoted.empty() || !quoted.ends_inside(number))) {
      // "a" followed by two spaces gives columns 1 to 3. A line of spaces gives 0 to its size and
      // gets no indentation finding as well, because its trimmed text is empty.
      const auto kept = static_cast<std::uint32_t>(trim_trailing_white_space(line).size());
      found.push_back({number, kept, size, Kind::Trailing});
    }
    // Usual case: only tabs before a printable ASCII character.
    const std::uint32_t tabs = leading_tabs(line);
    if (tabs < size && is_printable_ascii(line[tabs])) {
      // Such a line has only tabs or nothing before its text, and bad_loc_indent reports neither.
      if (is_yml) return;
      const std::uint32_t depth = expected.find(number);
      if (depth != ExpectedDepthMap::kUnset && depth != tabs)
        found.push_back({number, 0, tabs, Kind::Inconsistent, depth});
      return;
    }
    // What gets here is blank, has something other than tabs before its text, or starts its text
    // with a character outside printable ASCII.
    const std::string_view trimmed = trim_leading_white_space(line);
    if (trimmed.empty()) return;
    // Leading white space that continues a quoted text is content, not indentation.
    if (!quoted.empty() && quoted.starts_inside(number)) return;
    const std::string_view leading = line.substr(0, line.size() - trimmed.size());
    const auto width = static_cast<std::uint32_t>(leading.size());
    if (is_yml) {
      if (bad_loc_indent(leading, trimmed)) found.push_back({number, 0, width, Kind::LocIndent});
      return;
    }
    if (const std::uint32_t depth = expected.find(number); depth != ExpectedDepthMap::kUnset) {
      // The width alone is not enough: a single space at depth 1 has the right width but is no
      // tab.
      if (width == depth && leading.find_first_not_of('\t') == std::string_view::npos) return;
      found.push_back({number, 0, width, Kind::Inconsistent, depth});
    } else if (leading.find(' ') != std::string_view::npos) {
      // No node sets a depth for this line, so a space in the indentation is the one thing left to
      // report.
      found.push_back({number, 0, width, Kind::Spaces});
    }
  });
  append_all(found, lines, line_index, diagnostics, stop);
}

}  // namespace qmk
