/*
 * Lines up the columns of separated text in two passes over the same split lines. The first pass
 * finds the widest field of each column, the second writes every field padded to that width. Both
 * skip blank and "#" lines and split through for_each_field, so each column index the second pass
 * meets already has a width.
 */
#include "parser/csv_formatter.h"

#include <vector>

#include "utils/text_lines.h"
#include "utils/unicode.h"

namespace qmk {
namespace {

template <class F>
void for_each_field(std::string_view line, char separator, F&& f) {
  std::size_t index = 0;
  std::size_t start = 0;
  for (;;) {
    const auto sep = line.find(separator, start);
    f(index++, trim_white_space(line.substr(start, sep == std::string_view::npos ? sep : sep - start)));
    if (sep == std::string_view::npos) break;
    // After a trailing separator the next search finds nothing and yields one last empty field:
    // "a;" split at ";" gives "a" and "".
    start = sep + 1;
  }
}

}  // namespace

std::string format_csv(std::string_view text, char separator) {
  const std::vector<std::string_view> lines = split_lines(text);
  std::vector<std::size_t> widths;
  for (const auto line : lines) {
    const std::string_view t = trim_white_space(line);
    if (t.empty() || t.starts_with('#')) continue;
    for_each_field(t, separator, [&](std::size_t i, std::string_view field) {
      if (i >= widths.size()) widths.resize(i + 1, 0);
      widths[i] = std::max(widths[i], char_count(field));
    });
  }

  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (n > 0) out += '\n';
    const std::string_view t = trim_white_space(lines[n]);
    if (t.empty()) continue;
    if (t.starts_with('#')) {
      out += t;
      continue;
    }
    for_each_field(t, separator, [&](std::size_t i, std::string_view field) {
      if (i > 0) out += separator;
      out += field;
      const std::size_t chars = char_count(field);
      // Widths count characters while append adds one-byte spaces, so multi-byte text still lines
      // up; "ab" in a column of width 5 gets three spaces.
      if (chars < widths[i]) out.append(widths[i] - chars, ' ');
    });
  }
  if (text.ends_with('\n') && !out.empty()) out += '\n';
  return out;
}

}  // namespace qmk
