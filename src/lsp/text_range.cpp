#include "lsp/text_range.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "utils/line_index.h"

namespace qmk {
namespace {

// End of the bytes of a line that runs from `start` to `next` (the next line's
// start, or the text's end for the last line), before its line end.
std::size_t content_end(std::string_view text, std::size_t start, std::size_t next, bool last) {
  std::size_t end = next;
  if (!last && end > start) {
    --end;  // "\n" or a lone "\r"
    if (text[end] == '\n' && end > start && text[end - 1] == '\r') --end;
  }
  return end;
}

Position clamped_position(std::string_view text, const LineIndex& index, std::uint32_t line, std::uint32_t col) {
  const auto& starts = index.line_starts();
  if (line >= starts.size()) return index.offset_to_position(index.text_len());
  const bool last = line + 1 == starts.size();
  const std::size_t start = starts[line];
  const std::size_t end = content_end(text, start, last ? index.text_len() : starts[line + 1], last);
  return index.offset_to_position(static_cast<std::uint32_t>(start + std::min<std::size_t>(col, end - start)));
}

std::size_t count_lone_crs(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1))
    if (at + 1 == text.size() || text[at + 1] != '\n') ++count;
  return count;
}

}  // namespace

Position end_of_text_position(std::string_view text) {
  const std::size_t last_end = text.find_last_of("\r\n");
  const std::string_view last = last_end == std::string_view::npos ? text : text.substr(last_end + 1);
  const auto lines = static_cast<std::uint32_t>(std::count(text.begin(), text.end(), '\n') + count_lone_crs(text));
  return Position{lines, utf16_offsets(last).back()};
}

Position clamp_to_text(std::string_view text, const LineIndex& index, Position p) {
  const std::uint32_t lines = index.protocol_line_count();
  if (p.line >= lines) return index.offset_to_position(index.text_len());
  if (p.character == 0) return p;
  const bool last = p.line + 1 == lines;
  const std::uint32_t start = index.protocol_line_start(p.line);
  const std::size_t next = last ? index.text_len() : index.protocol_line_start(p.line + 1);
  const std::size_t end = content_end(text, start, next, last);
  // A line has at least a third as many UTF-16 units as bytes.
  if (p.character * std::uint64_t{3} <= end - start) return p;
  // Without a lone "\r" the protocol line is the line-feed line.
  const std::uint32_t hint = index.has_lone_cr() ? LineIndex::kNoLine : p.line;
  const std::uint32_t length = index.utf16_before_offset(static_cast<std::uint32_t>(end), hint) -
                               index.utf16_before_offset(start, hint);
  p.character = std::min(p.character, length);
  return p;
}

Range clamped_lsp_range(std::string_view text, const LineColRange& range) {
  return clamped_lsp_range(text, LineIndex(text), range);
}

Range clamped_lsp_range(std::string_view text, const LineIndex& index, const LineColRange& range) {
  return Range{clamped_position(text, index, range.start_line, range.start_col),
               clamped_position(text, index, range.end_line, range.end_col)};
}

}  // namespace qmk
