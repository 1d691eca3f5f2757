#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "features/code_actions/code_action_types.h"
#include "features/code_actions/formatting_edit.h"
#include "utils/line_index.h"
#include "utils/text_lines.h"

namespace qmk::test {

// The text with protocol edits applied, as an editor applies one list:
// every range refers to the original text; insertions at one point keep
// their order.
inline std::string apply_edits(std::string_view text, const std::vector<TextEditValue>& edits) {
  struct At {
    std::size_t start, end;
    const std::string* text;
  };
  std::vector<At> spans;
  for (const auto& e : edits)
    spans.push_back({position_to_offset(text, e.range.start), position_to_offset(text, e.range.end), &e.new_text});
  std::stable_sort(spans.begin(), spans.end(), [](const At& a, const At& b) { return a.start < b.start; });
  std::string out;
  std::size_t at = 0;
  for (const At& s : spans) {
    out.append(text.substr(at, s.start - at));
    out.append(*s.text);
    at = std::max(at, s.end);
  }
  out.append(text.substr(at));
  return out;
}

// The text with byte-column edits applied; ranges refer to the original text.
inline std::string apply_formatting_edits(std::string_view text, const FormattingEdits& edits) {
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
  const auto offset = [&](std::uint32_t line, std::uint32_t col) { return starts.at(line) + col; };
  std::vector<FormattingEdit> sorted(edits.begin(), edits.end());
  std::stable_sort(sorted.begin(), sorted.end(), [&](const FormattingEdit& a, const FormattingEdit& b) {
    return offset(a.range.start_line, a.range.start_col) < offset(b.range.start_line, b.range.start_col);
  });
  std::string out;
  std::size_t at = 0;
  for (const FormattingEdit& e : sorted) {
    const std::size_t start = offset(e.range.start_line, e.range.start_col);
    out.append(text.substr(at, start - at));
    out.append(e.text);
    at = offset(e.range.end_line, e.range.end_col);
  }
  out.append(text.substr(at));
  return out;
}

// The text of `range` (byte columns, one line) in `text`.
inline std::string slice_of(std::string_view text, const LineColRange& range) {
  const auto lines = split_lines(text);
  if (range.start_line >= lines.size() || range.start_line != range.end_line) return "<multi-line>";
  return std::string(lines[range.start_line].substr(range.start_col, range.end_col - range.start_col));
}

}  // namespace qmk::test
