#include "lsp/loc_reference.h"

#include <cstddef>

#include "utils/line_index.h"

namespace qmk {
namespace {

// Line `number` without its line end; none when the text has no such line.
std::optional<std::string_view> line_of(std::string_view text, std::uint32_t number) {
  std::size_t start = 0;
  for (std::uint32_t k = 0; k < number; ++k) {
    const std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) return std::nullopt;
    start = nl + 1;
  }
  std::size_t end = text.find('\n', start);
  if (end == std::string_view::npos) end = text.size();
  if (end > start && text[end - 1] == '\r') --end;
  return text.substr(start, end - start);
}

struct Match {
  std::size_t open;   // the opening delimiter
  std::size_t close;  // the closing delimiter
};

// The first match at or after `from` of: `open`, one or more bytes other
// than `close`, then `close`.
std::optional<Match> find_delimited(std::string_view line, char open, char close, std::size_t from) {
  for (std::size_t p = line.find(open, from); p != std::string_view::npos; p = line.find(open, p + 1)) {
    if (p + 1 >= line.size() || line[p + 1] == close) continue;
    const std::size_t q = line.find(close, p + 2);
    if (q == std::string_view::npos) return std::nullopt;
    return Match{p, q};
  }
  return std::nullopt;
}

// The match of the pattern holding byte `col`, matches taken left to right without overlap.
std::optional<Match> match_at(std::string_view line, char open, char close, std::size_t col) {
  for (std::size_t from = 0;;) {
    const auto m = find_delimited(line, open, close, from);
    if (!m || m->open > col) return std::nullopt;
    if (col <= m->close) return m;
    from = m->close + 1;
  }
}

}  // namespace

std::optional<std::string> loc_reference_at(std::string_view text, Position position) {
  const auto [number, col] = position_to_byte_column(text, position.line, position.character);
  const auto line = line_of(text, number);
  if (!line) return std::nullopt;

  if (const auto m = match_at(*line, '[', ']', col)) {
    const std::string_view content = line->substr(m->open + 1, m->close - m->open - 1);
    const std::size_t at = col > m->open ? col - m->open - 1 : 0;
    std::size_t start = 0;
    while (true) {
      std::size_t end = content.find('.', start);
      if (end == std::string_view::npos) end = content.size();
      if (at <= end || end == content.size()) return std::string(content.substr(start, end - start));
      start = end + 1;
    }
  }
  if (const auto m = match_at(*line, '$', '$', col))
    return std::string(line->substr(m->open + 1, m->close - m->open - 1));
  return std::nullopt;
}

}  // namespace qmk
