#include "lsp/text_range.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "utils/line_index.h"

namespace qmk {
namespace {

Position clamped_position(std::string_view text, const LineIndex& index, std::uint32_t line, std::uint32_t col) {
  const auto& starts = index.line_starts();
  const auto& utf16 = index.utf16_at();
  const std::size_t len = index.text_len();
  if (line >= starts.size()) return end_of_text_position(text.substr(0, len));
  const std::size_t start = starts[line];
  std::size_t end = line + 1 < starts.size() ? starts[line + 1] - 1 : len;
  if (end > start && text[end - 1] == '\r') --end;
  const std::size_t byte = start + std::min<std::size_t>(col, end - start);
  return Position{line, utf16[byte] - utf16[start]};
}

}  // namespace

Position end_of_text_position(std::string_view text) {
  const std::size_t last_nl = text.rfind('\n');
  const std::string_view last = last_nl == std::string_view::npos ? text : text.substr(last_nl + 1);
  const auto lines = static_cast<std::uint32_t>(std::count(text.begin(), text.end(), '\n'));
  return Position{lines, utf16_offsets(last).back()};
}

Range clamped_lsp_range(std::string_view text, const LineColRange& range) {
  return clamped_lsp_range(text, LineIndex(text), range);
}

Range clamped_lsp_range(std::string_view text, const LineIndex& index, const LineColRange& range) {
  return Range{clamped_position(text, index, range.start_line, range.start_col),
               clamped_position(text, index, range.end_line, range.end_col)};
}

}  // namespace qmk
