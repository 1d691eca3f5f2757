/*
 * Computes edits for the white space around braces and operators of a parsed script. Each fix
 * walks the node tree, looks up the source line at the positions the nodes carry, and appends
 * edits in byte columns. The padding fix works from the inside out, because a rewritten block
 * takes in the results of the blocks nested in it. The newline and operator fixes touch only the
 * gaps between tokens, so they can descend into nested blocks without their edits meeting.
 */
#include "features/code_actions/layout_fixes.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "utils/text_lines.h"
#include "utils/unicode.h"

namespace qmk {
namespace {

// Where a single-line block lies on its line and how its padding is rewritten.
struct BraceSlice {
  std::uint32_t line = 0;
  std::uint32_t start_col = 0;   // of the value
  std::uint32_t body_start = 0;  // byte column just after the "{"
  std::uint32_t body_end = 0;    // byte column of the closing "}" (body_start when none follows)
  // This view and the next point into the source text, which has to outlive the slice.
  std::string_view prefix;       // the tag, trimmed
  std::string_view body;         // as written, untrimmed
};

// Columns count bytes, so a column inside a multi-byte character would make an edit cut that
// character in two.
bool on_boundaries(std::string_view line, std::uint32_t start, std::uint32_t end) {
  return is_char_boundary(line, start) && is_char_boundary(line, end);
}

// The slice of a single-line block value that needs its padding rewritten; none
// when the value is not such a block or is padded as it should be.
std::optional<BraceSlice> brace_slice(const LineColRange& range, const AstValue& value,
                                      const std::vector<std::string_view>& lines) {
  const AstTaggedBlock* tagged = value.tagged_block();
  if (!value.block() && !tagged) return std::nullopt;
  if (range.start_line != range.end_line || range.start_line >= lines.size()) return std::nullopt;
  const std::string_view line = lines[range.start_line];
  if (range.start_col >= range.end_col || range.end_col > line.size()) return std::nullopt;
  if (!on_boundaries(line, range.start_col, range.end_col)) return std::nullopt;
  const std::string_view s = line.substr(range.start_col, range.end_col - range.start_col);
  const std::size_t d = s.find('{');
  if (d == std::string_view::npos) return std::nullopt;

  bool tag_ok = true;
  if (tagged) {
    // `d` is also the number of bytes before the brace. For "rgb { 1 }" the tag takes 3 bytes, so
    // the brace has to stand at 4 with a space at 3; with two spaces it stands at 5 and the block
    // is rewritten. The length test comes first, which keeps `s[t]` in range.
    const std::size_t t = tagged->tag_end >= tagged->tag_start ? tagged->tag_end - tagged->tag_start : 0;
    tag_ok = d == t + 1 && s[t] == ' ';
  }
  const std::string_view r = s.substr(d);
  bool rewrite;
  // With nothing after the "{" there is no padding to judge, only the gap after the tag.
  if (r.size() <= 1) {
    rewrite = !tag_ok;
  } else {
    // The last character need not be a "}" when the block is unclosed, so its full encoded length
    // is taken off. At least one character follows the "{" here, so the subtraction can't go below
    // zero.
    const std::size_t last = decode_utf8_before(s, s.size()).length;
    const std::string_view inner = trim_white_space(s.substr(d + 1, s.size() - last - (d + 1)));
    if (inner.empty()) {
      // An empty block has to be exactly "{}"; "{ }" is rewritten.
      rewrite = !(r == "{}" && tag_ok);
    } else {
      // Exactly one space is wanted on each side: "{ a = 1 }" passes, while "{a = 1 }" and "{  a =
      // 1 }" are rewritten.
      rewrite = !(tag_ok && r.starts_with("{ ") && !r.starts_with("{  ") && s.ends_with(" }") && !s.ends_with("  }"));
    }
  }
  if (!rewrite) return std::nullopt;

  // The body runs to the last "}" after the "{", or to the end of the slice
  // when none follows: never backwards, and no character is dropped.
  std::size_t close = s.rfind('}');
  if (close == std::string_view::npos || close <= d) close = s.size();
  BraceSlice out;
  out.line = range.start_line;
  out.start_col = range.start_col;
  // Offsets in the slice become columns of the line. In `c = rgb {1}` the value starts at column 4
  // and `d` is 4, so the body starts at 9; the "}" is at offset 6, so the body ends at 10.
  out.body_start = range.start_col + static_cast<std::uint32_t>(d + 1);
  out.body_end = range.start_col + static_cast<std::uint32_t>(close);
  out.prefix = trim_white_space(s.substr(0, d));
  out.body = s.substr(d + 1, close - (d + 1));
  return out;
}

// The body has to come trimmed: one space is added on each side, and only a truly empty body gives
// "{}".
std::string brace_text(std::string_view prefix, std::string_view body) {
  std::string out;
  if (!prefix.empty()) {
    out.append(prefix);
    out.push_back(' ');
  }
  if (body.empty()) {
    out.append("{}");
  } else {
    out.append("{ ");
    out.append(body);
    out.append(" }");
  }
  return out;
}

// The body with the edits of the blocks nested in it applied; none when an
// edit does not lie inside the body.
std::optional<std::string> body_with(const BraceSlice& slice, const FormattingEdits& nested) {
  std::string out;
  // `at` is the line column up to which the body has been copied. The edits must come in ascending
  // order without overlap, since one that starts before `at` makes the result none. Subtracting
  // `body_start` turns a column into an index of the body.
  std::uint32_t at = slice.body_start;
  for (const FormattingEdit& e : nested) {
    if (e.range.start_line != slice.line || e.range.end_line != slice.line || e.range.start_col < at ||
        e.range.end_col > slice.body_end || e.range.start_col > e.range.end_col)
      return std::nullopt;
    out.append(slice.body.substr(at - slice.body_start, e.range.start_col - at));
    out.append(e.text);
    at = e.range.end_col;
  }
  out.append(slice.body.substr(at - slice.body_start));
  return out;
}

// Visits the children of a block before the block itself, so each level hands up either the nested
// edits as they are or one edit for the whole block.
class BraceWalk {
 public:
  explicit BraceWalk(std::string_view text) : lines_(split_lines(text)) {}

  void walk(const NodeList& items, FormattingEdits& out) {
    for (const AstNode& node : items) {
      if (const auto* s = node.statement()) {
        value(s->value, s->value_range, out);
      } else if (const auto* b = node.bare_value()) {
        value(b->value, b->range, out);
      }
    }
  }

 private:
  void value(const AstValue& v, const LineColRange& range, FormattingEdits& out) {
    const NodeList* children = v.children();
    if (!children) return;
    FormattingEdits nested;
    walk(*children, nested);
    const auto slice = brace_slice(range, v, lines_);
    if (!slice) {
      // This block keeps its own padding or spans several lines, so the edits found inside it
      // stand on their own.
      out.insert(out.end(), std::make_move_iterator(nested.begin()), std::make_move_iterator(nested.end()));
      return;
    }
    const auto body = body_with(*slice, nested);
    // For "{a={b=1}}" the nested edit gives the body "a={ b=1 }", and the whole becomes "{ a={ b=1
    // } }". When the nested edits do not fit the body, it is used as written and those edits are
    // dropped.
    const std::string fixed = body ? std::string(trim_white_space(*body)) : std::string(trim_white_space(slice->body));
    out.push_back({range, brace_text(slice->prefix, fixed)});
  }

  std::vector<std::string_view> lines_;
};

// Where the lines of a text start, to test what a range holds.
class TextLines {
 public:
  explicit TextLines(std::string_view text) : text_(text), lines_(split_lines(text)) {}

  std::size_t size() const { return lines_.size(); }
  std::string_view operator[](std::size_t k) const { return lines_[k]; }
  // True when a line feed ends line `k`.
  bool ended(std::uint32_t k) const {
    if (k >= lines_.size()) return false;
    // The lines are views into the text, so the distance between the pointers is the line's
    // offset. Bytes left after its end mean that a line break follows.
    const std::size_t end = static_cast<std::size_t>(lines_[k].data() - text_.data()) + lines_[k].size();
    return end < text_.size();
  }

 private:
  std::string_view text_;
  std::vector<std::string_view> lines_;
};

bool blank(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

// A string of nothing but spaces and tabs gives its full length.
std::uint32_t blank_run(std::string_view s) {
  const std::size_t n = s.find_first_not_of(" \t");
  return static_cast<std::uint32_t>(n == std::string_view::npos ? s.size() : n);
}

// True when the text from (line, col) up to (end_line, end_col) holds a comment.
bool holds_comment(const TextLines& lines, std::uint32_t line, std::uint32_t col, std::uint32_t end_line,
                   std::uint32_t end_col) {
  for (std::uint32_t k = line; k <= end_line && k < lines.size(); ++k) {
    std::string_view l = lines[k];
    // The end is cut before the start, because on a line that is both first and last, cutting the
    // start would shift the end column.
    if (k == end_line) l = l.substr(0, std::min<std::size_t>(end_col, l.size()));
    if (k == line) l = l.substr(std::min<std::size_t>(col, l.size()));
    if (l.find('#') != std::string_view::npos) return true;
  }
  return false;
}

// Brings the "{" at (brace_line, brace_col) up to the end of an operator or
// tag at (line, col). Only white space and comments lie between; comments
// stay where they are and the brace goes before the first of them.
void move_brace(const TextLines& lines, std::uint32_t line, std::uint32_t col, std::uint32_t brace_line,
                std::uint32_t brace_col, FormattingEdits& edits) {
  if (brace_line >= lines.size() || line >= brace_line || !holds_comment(lines, line, col, brace_line, brace_col)) {
    // With no comment in between, one edit replaces the whole gap, line breaks included, with a
    // single space.
    edits.push_back({{line, col, brace_line, brace_col}, " "});
    return;
  }
  const std::string_view at = lines[line];
  const std::string_view brace = lines[brace_line];
  // Nothing is moved unless the position really holds a "{" with only spaces and tabs before it on
  // its line.
  if (col > at.size() || brace_col >= brace.size() || brace[brace_col] != '{' || !blank(brace.substr(0, brace_col)))
    return;
  const std::string_view tail = at.substr(col);
  const std::uint32_t gap = blank_run(tail);
  // For `a = # note` the operator ends at column 3 and the gap is 1, so the line becomes `a = { #
  // note`. The trailing space is left out when nothing follows.
  edits.push_back({{line, col, line, col + gap}, gap == tail.size() ? " {" : " { "});
  const std::string_view after = brace.substr(brace_col + 1);
  const auto brace_end = static_cast<std::uint32_t>(brace.size());
  if (!blank(after)) {
    // Other text shares the brace's line, so only the "{" and the blanks after it go: "{ b = 1"
    // leaves "b = 1".
    edits.push_back({{brace_line, brace_col, brace_line, brace_col + 1 + blank_run(after)}, ""});
  } else if (lines.ended(brace_line)) {
    // Ending at column 0 of the next line removes the line together with its line feed.
    edits.push_back({{brace_line, 0, brace_line + 1, 0}, ""});
  } else {
    // The last line has no line feed of its own to remove, so the edit starts at the end of the
    // previous line and takes that break instead. A previous line exists because the brace lies
    // below `line`.
    const auto previous_end = static_cast<std::uint32_t>(lines[brace_line - 1].size());
    edits.push_back({{brace_line - 1, previous_end, brace_line, brace_end}, ""});
  }
}

void newline_walk(const NodeList& items, const TextLines& lines, FormattingEdits& edits) {
  for (const AstNode& node : items) {
    const AstValue* v = node.value();
    if (!v) continue;
    const LineColRange range = node.statement() ? node.statement()->value_range : node.bare_value()->range;
    if (const auto* s = node.statement(); s && v->block()) {
      // A brace on the operator's own line is left alone here; `assignment_walk` deals with gaps
      // within a line.
      const LineColRange op = s->op_range();
      if (range.start_line > op.end_line)
        move_brace(lines, op.end_line, op.end_col, range.start_line, range.start_col, edits);
    } else if (const auto* tagged = v->tagged_block()) {
      const std::uint32_t tag_end = range.start_col + (tagged->tag_end - tagged->tag_start);
      // A tag of 3 bytes at column 4 ends at 7, so its brace belongs at 8; a brace at 7 or 9, or
      // on a later line, is moved. A brace column before the tag's end on the same line is
      // ignored, as it would give a reversed range.
      const bool after_tag = tagged->brace_line > range.start_line || tagged->brace_col >= tag_end;
      if (after_tag && (tagged->brace_line > range.start_line || tagged->brace_col != tag_end + 1))
        move_brace(lines, range.start_line, tag_end, tagged->brace_line, tagged->brace_col, edits);
    }
    if (const NodeList* children = v->children()) newline_walk(*children, lines, edits);
  }
}

void assignment_walk(const NodeList& items, const std::vector<std::string_view>& lines, FormattingEdits& edits) {
  for (const AstNode& node : items) {
    if (const auto* s = node.statement()) {
      const LineColRange op = s->op_range();
      const std::uint32_t line = s->key_range().end_line;
      if (op.start_line == line && s->value_range.start_line == line) {
        // The gaps are signed so that columns out of order give a negative number instead of a
        // huge one.
        const std::int64_t before = std::int64_t{op.start_col} - s->key_range().end_col;
        const std::int64_t after = std::int64_t{s->value_range.start_col} - op.end_col;
        const std::uint32_t from = s->key_range().end_col;
        const std::uint32_t to = s->value_range.start_col;
        if ((before != 1 || after != 1) && line < lines.size() && from <= to && to <= lines[line].size() &&
            on_boundaries(lines[line], from, to)) {
          // The edit spans key end to value start and keeps the operator as written. In "a=1" that
          // is columns 1 to 2, and "=" becomes " = ".
          const std::string_view written = trim_white_space(lines[line].substr(from, to - from));
          edits.push_back({{line, from, line, to}, " " + std::string(written) + " "});
        }
      }
    }
    if (const AstValue* v = node.value())
      if (const NodeList* children = v->children()) assignment_walk(*children, lines, edits);
  }
}

}  // namespace

void fix_brace_spacing(const NodeList& items, FormattingEdits& edits, std::string_view text) {
  BraceWalk(text).walk(items, edits);
}

void brace_spacing_fix(const LineColRange& range, const AstValue& value, std::string_view text,
                       FormattingEdits& edits) {
  const auto lines = split_lines(text);
  const auto slice = brace_slice(range, value, lines);
  if (!slice) return;
  // Nested blocks are not visited, so "{a={b=1}}" becomes "{ a={b=1} }".
  edits.push_back({range, brace_text(slice->prefix, trim_white_space(slice->body))});
}

void fix_brace_newlines(const NodeList& items, FormattingEdits& edits, std::string_view text) {
  newline_walk(items, TextLines(text), edits);
}

void fix_assignment_spacing(const NodeList& items, FormattingEdits& edits, std::string_view text) {
  assignment_walk(items, split_lines(text), edits);
}

}  // namespace qmk
