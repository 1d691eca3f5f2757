/*
 * Turns the diagnostics of a code action request into quick fixes of one edit each. A diagnostic
 * whose data is a string goes to string_data_fix, which builds the replacement from that string;
 * any other goes to plain_fix, which looks its code up in kPlainRows. Rows with a rule other than
 * None read the document through the DocumentTextSource to work out the new text, the range, or
 * whether to offer a fix. On both paths a kind that has a flag in FileFixFlags sets it as soon as
 * the code matches, even if no action follows.
 */
#include "features/code_actions/quick_fixes.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "features/code_actions/json_fields.h"
#include "utils/line_index.h"
#include "utils/text_lines.h"
#include "utils/unicode.h"

namespace qmk {
namespace {

// Tells plain_fix where the new text comes from. None, Trailing and NoComment take the row's text,
// Trailing over a shortened range and NoComment only if no comment would be lost; Indent, Brace
// and Assignment have it computed by line_rule_text.
enum class LineRule { None, Indent, Brace, Assignment, NoComment, Trailing };

// One row of the fixes read from a diagnostic without string data.
struct PlainRow {
  std::string_view code;
  std::string_view title;
  std::string_view new_text;
  // A pointer to member lets the table name the flag to set; null for a row that sets none.
  bool FileFixFlags::*flag;
  LineRule rule;
};

// An empty text means a deletion for None and Trailing; for Indent, Brace and Assignment it is not
// read.
constexpr PlainRow kPlainRows[] = {
    {"duplicate_key", "Remove this duplicate modifier", "", nullptr, LineRule::None},
    {"styling_indent", "Convert indentation to tabs", "", &FileFixFlags::indentation, LineRule::Indent},
    {"unescaped_quote", "Escape double quote", "\\\"", &FileFixFlags::quotes, LineRule::None},
    {"styling_trailing", "Remove trailing whitespace", "", &FileFixFlags::trailing, LineRule::Trailing},
    {"styling_eof_newline", "Add empty newline at end of file", "\n", &FileFixFlags::eof_newline, LineRule::None},
    {"styling_brace_space", "Fix curly brace spacing", "", &FileFixFlags::braces, LineRule::Brace},
    {"unnecessary_version", "Remove unnecessary version number", "", &FileFixFlags::versions, LineRule::None},
    {"styling_brace_newline", "Move curly brace to same line", " ", &FileFixFlags::braces, LineRule::NoComment},
    {"styling_assignment_space", "Surround with spaces", "", &FileFixFlags::assignment, LineRule::Assignment},
};

// The protocol line `number` of the text, and the UTF-16 units that precede
// it on that line (the byte-order mark of line 0).
struct LineAt {
  std::string_view text;
  std::uint32_t skipped_units = 0;
};

// Reads from the first line on, and gives none when the text has fewer lines. The result holds a
// view, so callers keep the shared text alive while they use it.
std::optional<LineAt> line_at(const std::string& text, std::uint32_t number) {
  ProtocolLineReader lines(text);
  std::string_view line;
  for (std::uint32_t k = 0; k <= number; ++k)
    if (!lines.next(line)) return std::nullopt;
  if (number == 0 && has_bom(line)) return LineAt{skip_bom(line), 1};
  return LineAt{line};
}

std::uint32_t byte_column(const LineAt& line, std::uint32_t character) {
  // A column inside the skipped mark becomes 0; the unsigned subtraction would otherwise wrap to a
  // huge value.
  const std::uint32_t units = character > line.skipped_units ? character - line.skipped_units : 0;
  const auto table = utf16_offsets(line.text);
  return static_cast<std::uint32_t>(utf16_to_byte_offset(table, units));
}

bool only_spaces_and_tabs(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

// The bytes of the line that a one-line range covers; none for a range over
// several lines or reversed.
std::optional<std::string_view> covered(const LineAt& line, const Range& range) {
  if (range.end.line != range.start.line) return std::nullopt;
  const std::uint32_t start = byte_column(line, range.start.character);
  const std::uint32_t end = byte_column(line, range.end.character);
  // Must come before the subtraction below, which is unsigned and would wrap for a reversed range.
  if (end < start) return std::nullopt;
  return line.text.substr(start, end - start);
}

// The diagnostic's own expected_tabs wins: 3 gives three tabs, 0 an empty string that removes the
// indentation. Without a usable count the line's present lead decides, and one that begins with a
// space becomes a single tab.
std::optional<std::string> indent_text(const Json& diagnostic, std::string_view line) {
  if (const Json* data = member(diagnostic, "data"); data && data->is_object()) {
    // The limit is tested before the string is made, so a huge number in the message cannot ask
    // for a huge allocation.
    if (const auto tabs = unsigned_member(*data, "expected_tabs"); tabs && *tabs <= kMaxExpectedTabs)
      return std::string(static_cast<std::size_t>(*tabs), '\t');
  }
  const std::string_view lead = line.substr(0, line.size() - trim_start_white_space(line).size());
  if (lead.empty()) return std::string();
  if (lead.front() == '\t') return std::string(lead);
  return std::string("\t");
}

// Splits the span at its first opening and last closing brace, trims both parts and joins them
// with single spaces: "a = {b}" gives "a = { b }", "{b}" gives "{ b }" and "{  }" gives "{}".
// Nested braces stay as written, since they fall inside the inner part. No fix without an opening
// brace that has a closing one after it.
std::optional<std::string> brace_text(std::string_view line, std::uint32_t start, std::uint32_t end) {
  if (start >= end) return std::nullopt;
  const std::string_view s = line.substr(start, end - start);
  const std::size_t open = s.find('{');
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = s.rfind('}');
  if (close == std::string_view::npos || close <= open) return std::nullopt;
  const std::string_view inner = trim_white_space(s.substr(open + 1, close - open - 1));
  const std::string_view prefix = trim_white_space(s.substr(0, open));
  // Doubled braces in these format strings print one literal brace; the single pairs are the
  // arguments.
  if (!inner.empty() && !prefix.empty()) return fmt::format("{} {{ {} }}", prefix, inner);
  if (!inner.empty()) return fmt::format("{{ {} }}", inner);
  if (!prefix.empty()) return fmt::format("{} {{}}", prefix);
  return std::string("{}");
}

std::optional<std::string> assignment_text(std::string_view line, std::uint32_t start, std::uint32_t end) {
  if (end < start) return std::nullopt;
  // Trimming first keeps spaces already in the range from adding up: both "=" and "  =" give " =
  // ".
  return fmt::format(" {} ", trim_white_space(line.substr(start, end - start)));
}

// Works only on an open document; a closed one, or a line past its end, gives no text and so no
// fix. A rule that is neither Indent nor Brace is treated as Assignment, so plain_fix has to
// handle the other rules itself.
std::optional<std::string> line_rule_text(LineRule rule, const Json& diagnostic, const Range& range,
                                          const DocumentTextSource& text_source) {
  const auto text = text_source ? text_source() : nullptr;
  if (!text) return std::nullopt;
  const auto line = line_at(*text, range.start.line);
  if (!line) return std::nullopt;
  if (rule == LineRule::Indent) {
    // Only spaces and tabs are replaced; other white space is read by the parser.
    const auto lead = covered(*line, range);
    if (!lead || !only_spaces_and_tabs(*lead)) return std::nullopt;
    // Takes the whole line, not just the covered part, because the fallback measures the lead from
    // the line's start.
    return indent_text(diagnostic, line->text);
  }
  const std::uint32_t start = byte_column(*line, range.start.character);
  const std::uint32_t end = byte_column(*line, range.end.character);
  if (rule == LineRule::Brace) return brace_text(line->text, start, end);
  return assignment_text(line->text, start, end);
}

// The fix of a diagnostic whose data is a string: title and new text.
std::optional<CodeActionValue> string_data_fix(const Json& diagnostic, const std::string& data, FileFixFlags& flags) {
  const std::optional<std::string_view> code = string_member(diagnostic, "code");
  CodeActionValue action;
  std::string new_text = data;
  // The message is consulted only when there is no code; a diagnostic with some other code is
  // never taken for a casing one by its wording.
  if (code == "casing" || (!code && [&] {
        const auto message = string_member(diagnostic, "message").value_or("");
        return message.find("Standard Paradox Script") != std::string_view::npos ||
               message.find("Standard casing") != std::string_view::npos;
      }())) {
    flags.casing = true;
    action.title = fmt::format("Change to standard casing: '{}'", data);
  } else if (code == "QMK3007") {
    flags.unit_type_casing = true;
    action.title = fmt::format("Change to canonical casing: '{}'", data);
  } else if (code == "QMK4004") {
    action.title = fmt::format("Change idea reference casing to: '{}'", data);
  } else if (code == "styling_path_separator") {
    flags.path_separators = true;
    action.title = fmt::format("Use single forward slashes: '{}'", data);
    // The title shows the bare path, while the edit writes it with quotes around it.
    new_text = "\"" + data + "\"";
  } else {
    // The caller does not go on to plain_fix, so string data under any other code gives no fix.
    return std::nullopt;
  }
  // The empty range is a placeholder that single_diagnostic_fixes overwrites through the first
  // edit, so exactly one edit must be added here.
  action.edits.push_back({Range{}, std::move(new_text)});
  return action;
}

// True when the stored text shows a comment inside the range; a closed
// document shows none.
bool range_holds_comment(const Range& range, const DocumentTextSource& text_source) {
  const auto text = text_source ? text_source() : nullptr;
  if (!text) return false;
  const std::size_t start = position_to_offset(*text, range.start);
  const std::size_t end = position_to_offset(*text, range.end);
  // Any '#' counts, even one in quoted text, which can only withhold a fix. The order test comes
  // first so that the length cannot wrap.
  return start < end && std::string_view(*text).substr(start, end - start).find('#') != std::string_view::npos;
}

// The part of the range that holds its trailing spaces and tabs (what comes
// before them is read by the parser); the whole range when the document is not
// open, none when the range ends in neither.
std::optional<Range> trailing_range(const Range& range, const DocumentTextSource& text_source) {
  const auto text = text_source ? text_source() : nullptr;
  if (!text) return range;
  const auto line = line_at(*text, range.start.line);
  if (!line) return std::nullopt;
  const auto span = covered(*line, range);
  if (!span) return std::nullopt;
  std::size_t kept = span->size();
  while (kept > 0 && ((*span)[kept - 1] == ' ' || (*span)[kept - 1] == '\t')) --kept;
  if (kept == span->size()) return std::nullopt;
  // The whole span is blank, so the range already fits and needs no conversion.
  if (kept == 0) return range;
  const auto table = utf16_offsets(line->text);
  Range out = range;
  // The table is indexed by byte and gives UTF-16 units, to which the skipped mark is added back.
  // For the line "a = b  " and a range over columns 4 to 7, kept is 1, the index is 4 + 1, and the
  // edit starts at column 5.
  out.start.character = table[static_cast<std::size_t>(span->data() - line->text.data()) + kept] + line->skipped_units;
  return out;
}

std::optional<CodeActionValue> plain_fix(const Json& diagnostic, const Range& range, const DocumentTextSource& text,
                                         FileFixFlags& flags) {
  const std::optional<std::string_view> code = string_member(diagnostic, "code");
  if (!code) return std::nullopt;
  for (const PlainRow& row : kPlainRows) {
    if (row.code != *code) continue;
    // Set before the text is worked out, so the kind counts even when the document is closed or a
    // comment blocks this fix.
    if (row.flag) flags.*row.flag = true;
    std::optional<std::string> new_text;
    Range edit_range = range;
    if (row.rule == LineRule::Trailing) {
      const auto trailing = trailing_range(range, text);
      if (!trailing) return std::nullopt;
      edit_range = *trailing;
      new_text = std::string(row.new_text);
    } else if (row.rule == LineRule::None) {
      new_text = std::string(row.new_text);
    } else if (row.rule == LineRule::NoComment) {
      // Replacing a comment would delete it.
      if (!range_holds_comment(range, text)) new_text = std::string(row.new_text);
    } else {
      new_text = line_rule_text(row.rule, diagnostic, range, text);
    }
    // Reached without text when a comment stands in the range or the line could not be read or did
    // not fit the rule.
    if (!new_text) return std::nullopt;
    CodeActionValue action;
    action.title = std::string(row.title);
    action.edits.push_back({edit_range, std::move(*new_text)});
    return action;
  }
  return std::nullopt;
}

}  // namespace

std::vector<CodeActionValue> single_diagnostic_fixes(const Json& diagnostics, const DocumentTextSource& text,
                                                     FileFixFlags& flags) {
  std::vector<CodeActionValue> actions;
  if (!diagnostics.is_array()) return actions;
  for (const Json& diagnostic : diagnostics) {
    if (!diagnostic.is_object()) continue;
    const std::optional<Range> range = range_member(diagnostic, "range");
    std::optional<CodeActionValue> action;
    if (const auto data = string_member(diagnostic, "data")) {
      action = string_data_fix(diagnostic, std::string(*data), flags);
      if (action) {
        // By now the flag has been set; only the action is dropped for want of a range.
        if (!range) continue;
        action->edits.front().range = *range;
      }
    } else {
      // The flag counts even when the range cannot be read; the fix needs it.
      action = plain_fix(diagnostic, range.value_or(Range{}), text, flags);
      if (action && !range) continue;
    }
    if (!action) continue;
    // Copied only for a fix that is kept; the action then holds its own diagnostic apart from the
    // request's list.
    action->diagnostic = copy_json(diagnostic);
    action->preferred = true;
    actions.push_back(std::move(*action));
  }
  return actions;
}

}  // namespace qmk
